/*
 * Builds a blade from three boxes and packs it as a binary glTF. LookOf turns a variant into
 * proportions and a colour, BladeMesh stacks the boxes from them, and BladeGlb lays the mesh out
 * as a buffer with the views, accessors, material and nodes that describe it. WriteBladeGlb puts
 * the result in a file. An empty byte vector is how BladeGlb tells it that encoding failed.
 */
#include "tools/demo/BladeModel.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <sstream>

namespace demo {
namespace {

struct MeshData {
    std::vector<float> positions;
    std::vector<std::uint16_t> indices;

    // A box from `lo` to `hi`, its top face scaled by `topScale` in x (1 keeps it a box).
    void Box(std::array<float, 3> lo, std::array<float, 3> hi, float topScale = 1.0f) {
        // Taken before the corners are added, so the box's face indices point at its own vertices
        // and several boxes can share one mesh. Indices are 16 bits wide, which caps a mesh at
        // 65536 vertices.
        const auto base = static_cast<std::uint16_t>(positions.size() / 3);
        const float cx = (lo[0] + hi[0]) / 2;
        // The bits of i choose the corner: 1 is high x, 2 is the top, 4 is high z. Corner 3 is
        // therefore high x, top, low z. The face table depends on this numbering.
        for (int i = 0; i < 8; ++i) {
            const bool top = (i & 2) != 0;
            float x = (i & 1) ? hi[0] : lo[0];
            if (top) x = cx + (x - cx) * topScale;
            positions.insert(positions.end(), {x, top ? hi[1] : lo[1], (i & 4) ? hi[2] : lo[2]});
        }
        // Two triangles a side, wound counter-clockwise seen from outside, which glTF takes as the
        // front. Swapping two indices of a triangle would turn it inside out.
        static constexpr std::uint16_t faces[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                                    2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
        for (const std::uint16_t f : faces) indices.push_back(static_cast<std::uint16_t>(base + f));
    }
};

// Each demo blade's own proportions and colour, so no two look alike in the shop.
struct Look {
    float length; // of the blade, from the guard to its tip
    float width;
    float guard; // the guard's width
    float tip; // the blade's top face as a share of its width: 0 a point, 1 square
    std::array<double, 3> colour;
};

// The row number is the variant; LookOf's 5 has to match the number of rows.
constexpr std::array<Look, 5> kLooks{{
    {0.8f, 0.09f, 0.30f, 0.05f, {0.72, 0.76, 0.82}}, // steel: plain and short
    {0.95f, 0.15f, 0.22f, 0.35f, {1.0, 0.42, 0.12}}, // ember: broad and blunt
    {1.05f, 0.06f, 0.36f, 0.02f, {0.55, 0.9, 1.0}}, // frost: a long thin point
    {1.15f, 0.12f, 0.42f, 0.15f, {0.55, 0.2, 0.95}}, // void: long, with a wide guard
    {0.9f, 0.11f, 0.18f, 0.7f, {1.0, 0.3, 0.8}}, // prism: a cleaver's square end
}};

// Negative variants count as 0. Variant 7 takes row 7 % 5 = 2, with its length raised from 1.05 to
// 1.15.
Look LookOf(int variant) {
    const int v = std::max(variant, 0);
    Look look = kLooks[static_cast<std::size_t>(v % 5)];
    if (v >= 5) {
        // Past the five, each round is longer and its colour turns.
        look.length += 0.1f * static_cast<float>(v / 5);
        // One turn for all later rounds: variants 7 and 12 are both {0.9, 1.0, 0.55} and differ by
        // length, 1.15 against 1.25.
        look.colour = {look.colour[1], look.colour[2], look.colour[0]};
    }
    return look;
}

} // namespace

BladeMeshData BladeMesh(int variant) {
    const Look look = LookOf(variant);
    MeshData mesh;
    // The parts meet end to end along y: handle 0 to 0.25, guard to 0.3, then the blade. A change
    // to one height has to be carried into the next box.
    mesh.Box({-0.03f, 0.0f, -0.03f}, {0.03f, 0.25f, 0.03f}); // handle
    mesh.Box({-look.guard / 2, 0.25f, -0.04f}, {look.guard / 2, 0.3f, 0.04f}); // guard
    // For variant 0 the width narrows from 0.09 to 0.09 * 0.05 = 0.0045 at the tip.
    mesh.Box({-look.width / 2, 0.3f, -0.01f}, {look.width / 2, 0.3f + look.length, 0.01f}, look.tip); // blade to its tip
    return {std::move(mesh.positions), std::move(mesh.indices), look.colour};
}

std::vector<std::uint8_t> BladeGlb(int variant, const std::string& target) {
    const BladeMeshData mesh = BladeMesh(variant);
    tinygltf::Model model;
    tinygltf::Buffer buffer;
    // Positions come first, then indices. Three boxes give 24 vertices and 108 indices, so 288 +
    // 216 = 504 bytes, and the indices start at an offset aligned for their type.
    const std::size_t vertexBytes = mesh.positions.size() * sizeof(float);
    const std::size_t indexBytes = mesh.indices.size() * sizeof(std::uint16_t);
    buffer.data.resize(vertexBytes + indexBytes);
    std::memcpy(buffer.data.data(), mesh.positions.data(), vertexBytes);
    std::memcpy(buffer.data.data() + vertexBytes, mesh.indices.data(), indexBytes);
    model.buffers.push_back(buffer);

    tinygltf::BufferView vertexView;
    vertexView.buffer = 0;
    vertexView.byteLength = vertexBytes;
    vertexView.target = TINYGLTF_TARGET_ARRAY_BUFFER;
    tinygltf::BufferView indexView;
    indexView.buffer = 0;
    indexView.byteOffset = vertexBytes;
    indexView.byteLength = indexBytes;
    indexView.target = TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER;
    model.bufferViews = {vertexView, indexView};

    // glTF requires the bounds on a position accessor. The starting values lie far outside the
    // model, so the first vertex replaces them; i % 3 is the axis.
    std::vector<double> lo(3, 1e9), hi(3, -1e9);
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        lo[i % 3] = std::min<double>(lo[i % 3], mesh.positions[i]);
        hi[i % 3] = std::max<double>(hi[i % 3], mesh.positions[i]);
    }
    tinygltf::Accessor vertices;
    vertices.bufferView = 0;
    vertices.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
    vertices.count = mesh.positions.size() / 3;
    vertices.type = TINYGLTF_TYPE_VEC3;
    vertices.minValues = lo;
    vertices.maxValues = hi;
    tinygltf::Accessor triangles;
    triangles.bufferView = 1;
    triangles.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
    triangles.count = mesh.indices.size();
    triangles.type = TINYGLTF_TYPE_SCALAR;
    model.accessors = {vertices, triangles};

    tinygltf::Primitive primitive;
    // These numbers are places in the model's lists: accessor 0 holds the vertices, 1 the indices,
    // and 0 is the one material. Reordering those lists breaks the links without a compile error.
    primitive.attributes["POSITION"] = 0;
    primitive.indices = 1;
    primitive.material = 0;
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    tinygltf::Mesh gltfMesh;
    gltfMesh.name = "blade_mesh";
    gltfMesh.primitives.push_back(primitive);
    model.meshes.push_back(gltfMesh);

    tinygltf::Material steel;
    // The name is the same for every variant; only the colour factor differs.
    steel.name = "steel";
    steel.pbrMetallicRoughness.baseColorFactor = {mesh.colour[0], mesh.colour[1], mesh.colour[2], 1.0};
    steel.pbrMetallicRoughness.metallicFactor = 0.9;
    model.materials.push_back(steel);

    tinygltf::Node root;
    root.name = "blades";
    // Node 1 is the blade in the `nodes` list below. The scene names just the root, so the blade
    // is reached as its child.
    root.children = {1};
    tinygltf::Node blade;
    blade.name = target;
    blade.mesh = 0;
    model.nodes = {root, blade};
    tinygltf::Scene scene;
    scene.nodes = {0};
    model.scenes.push_back(scene);
    model.defaultScene = 0;
    model.asset.version = "2.0";
    model.asset.generator = "plexa make_demo_content";

    std::ostringstream out;
    tinygltf::TinyGLTF writer;
    // The last two arguments turn off pretty printing and choose the binary form.
    if (!writer.WriteGltfSceneToStream(&model, out, false, true)) return {};
    const std::string bytes = out.str();
    return {bytes.begin(), bytes.end()};
}

bool WriteBladeGlb(const std::string& path, int variant, const std::string& target, std::string* error) {
    // Encoded before the file is opened, so a failed encode leaves an existing file as it was.
    const std::vector<std::uint8_t> bytes = BladeGlb(variant, target);
    if (bytes.empty()) {
        if (error) *error = "Can't write '" + path + "': the model did not encode";
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushed so that a late write error shows in the stream's state. The one check after it also
    // catches a file that didn't open, since the stream stays failed from then on.
    out.flush();
    if (!out) {
        if (error) *error = "Can't write '" + path + "': write failed";
        return false;
    }
    return true;
}

} // namespace demo
