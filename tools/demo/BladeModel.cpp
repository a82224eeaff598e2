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
        const auto base = static_cast<std::uint16_t>(positions.size() / 3);
        const float cx = (lo[0] + hi[0]) / 2;
        for (int i = 0; i < 8; ++i) {
            const bool top = (i & 2) != 0;
            float x = (i & 1) ? hi[0] : lo[0];
            if (top) x = cx + (x - cx) * topScale;
            positions.insert(positions.end(), {x, top ? hi[1] : lo[1], (i & 4) ? hi[2] : lo[2]});
        }
        static constexpr std::uint16_t faces[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                                    2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
        for (const std::uint16_t f : faces) indices.push_back(static_cast<std::uint16_t>(base + f));
    }
};

} // namespace

std::vector<std::uint8_t> BladeGlb(int variant, const std::string& target) {
    const float length = 0.8f + 0.1f * static_cast<float>(variant % 4);
    const float width = 0.08f + 0.02f * static_cast<float>(variant % 3);
    MeshData mesh;
    mesh.Box({-0.03f, 0.0f, -0.03f}, {0.03f, 0.25f, 0.03f}); // handle
    mesh.Box({-0.15f, 0.25f, -0.04f}, {0.15f, 0.3f, 0.04f}); // guard
    mesh.Box({-width / 2, 0.3f, -0.01f}, {width / 2, 0.3f + length, 0.01f}, 0.05f); // blade to its tip

    tinygltf::Model model;
    tinygltf::Buffer buffer;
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
    primitive.attributes["POSITION"] = 0;
    primitive.indices = 1;
    primitive.material = 0;
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    tinygltf::Mesh gltfMesh;
    gltfMesh.name = "blade_mesh";
    gltfMesh.primitives.push_back(primitive);
    model.meshes.push_back(gltfMesh);

    tinygltf::Material steel;
    steel.name = "steel";
    const double tint = 0.1 * (variant % 5);
    steel.pbrMetallicRoughness.baseColorFactor = {0.5 + tint, 0.6, 0.7 - tint, 1.0};
    steel.pbrMetallicRoughness.metallicFactor = 0.9;
    model.materials.push_back(steel);

    tinygltf::Node root;
    root.name = "blades";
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
    if (!writer.WriteGltfSceneToStream(&model, out, false, true)) return {};
    const std::string bytes = out.str();
    return {bytes.begin(), bytes.end()};
}

bool WriteBladeGlb(const std::string& path, int variant, const std::string& target, std::string* error) {
    const std::vector<std::uint8_t> bytes = BladeGlb(variant, target);
    if (bytes.empty()) {
        if (error) *error = "Can't write '" + path + "': the model did not encode";
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
        if (error) *error = "Can't write '" + path + "': write failed";
        return false;
    }
    return true;
}

} // namespace demo
