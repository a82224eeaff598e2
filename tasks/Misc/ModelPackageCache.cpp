/*
 * Keeps downloaded glTF binaries in a folder and turns them into models and materials. Fetch
 * downloads a package when the stored copy does not match, writes its version record, then has a
 * worker thread read and Parse it. Parse measures the JSON nesting, loads with tinygltf, decodes
 * the textures and runs CheckModel; a failure at any of these steps gives no package.
 * LoadAssetAsync later runs BuildObject on the loaded model, relying on those checks. Threads
 * share the model read-only through a shared pointer, and one process-wide cache is kept behind a
 * mutex.
 */
#include "tasks/Misc/ModelPackageCache.h"

#include <tiny_gltf.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "content/ContentPaths.h"
#include "diagnostics/Log.h"
#include "platform/FileSystem.h"
#include "platform/http/WebRequest.h"
#include "tasks/Misc/ImageLimits.h"
#include "tasks/Misc/Texture.h"

namespace TaskManager::Misc {
namespace {

// Deeper than any blade needs, and shallow enough for the parser's recursion on a small stack.
constexpr int kMaxJsonDepth = 64;
// The node that starts a walk has depth 0, so 64 levels below it are accepted and a 65th is
// refused. AddNode and CheckModel count the same way and must stay in step.
constexpr int kMaxNodeDepth = 64;
// Vertices and indices that all the nodes of a package may place, each node counted with its
// mesh: a few hundred for a blade, and a bound on what one small file can make us allocate.
constexpr std::size_t kMaxPlacedValues = std::size_t{1} << 22;

// Guards the pointer below, not the cache it points to: callers use their own shared copy after
// the lock is released.
std::mutex sharedMutex;
std::shared_ptr<IModelPackageCache> sharedCache;

// Gives the file name stem of a stored package, so a change to either constant would leave the
// packages already on a device unfound. Two addresses with the same hash share their files; the
// address kept in the version record tells them apart.
std::string HashOf(const std::string& text) {
    std::uint64_t hash = 1469598103934665603ull; // FNV-1a
    for (const char c : text) {
        // The cast keeps a byte above 127 from being sign-extended, which would flip the upper
        // bits of the hash where char is signed.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    // Sixteen hex digits, padded with zeros, and the terminator.
    char out[17];
    std::snprintf(out, sizeof(out), "%016llx", static_cast<unsigned long long>(hash));
    return out;
}

// ---- reading a model out of the glTF data ----

glm::mat4 LocalTransform(const tinygltf::Node& node) {
    // A full matrix wins over separate translation, rotation and scale. Both glTF and glm store
    // matrices by column, so the values are copied in order without transposing.
    if (node.matrix.size() == 16) {
        glm::mat4 m(1.0f);
        for (int i = 0; i < 16; ++i) glm::value_ptr(m)[i] = static_cast<float>(node.matrix[static_cast<std::size_t>(i)]);
        return m;
    }
    // Builds translation * rotation * scale, so a vertex is scaled first and moved last: with
    // scale 2 and translation (1, 0, 0), the point (1, 0, 0) lands on (3, 0, 0). A missing part
    // leaves the identity in its place.
    glm::mat4 m(1.0f);
    if (node.translation.size() == 3)
        m = glm::translate(m, glm::vec3(node.translation[0], node.translation[1], node.translation[2]));
    // glTF stores a quaternion as x, y, z, w, while this glm constructor takes w first.
    if (node.rotation.size() == 4)
        m *= glm::mat4_cast(glm::quat(static_cast<float>(node.rotation[3]), static_cast<float>(node.rotation[0]),
                                      static_cast<float>(node.rotation[1]), static_cast<float>(node.rotation[2])));
    if (node.scale.size() == 3) m = glm::scale(m, glm::vec3(node.scale[0], node.scale[1], node.scale[2]));
    return m;
}

// a * b + c in size_t; throws `what` instead of wrapping around.
std::size_t CheckedSize(std::size_t a, std::size_t b, std::size_t c, const char* what) {
    std::size_t product = 0;
    std::size_t sum = 0;
    if (__builtin_mul_overflow(a, b, &product) || __builtin_add_overflow(product, c, &sum)) throw std::runtime_error(what);
    return sum;
}

// The bytes of a buffer view, checked against its buffer.
const std::vector<unsigned char>& ViewedBuffer(const tinygltf::Model& model, int viewIndex) {
    // The index is negative when an accessor names no buffer view. Such an accessor is refused,
    // not read as zeros.
    if (viewIndex < 0 || static_cast<std::size_t>(viewIndex) >= model.bufferViews.size())
        throw std::runtime_error("accessor without data");
    const tinygltf::BufferView& view = model.bufferViews[static_cast<std::size_t>(viewIndex)];
    if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= model.buffers.size())
        throw std::runtime_error("bad buffer");
    const std::vector<unsigned char>& buffer = model.buffers[static_cast<std::size_t>(view.buffer)].data;
    // The factor 1 makes this a checked addition: an offset near the top of size_t throws and
    // cannot wrap to a small end that would pass the comparison. The returned reference lives as
    // long as the model.
    if (CheckedSize(1, view.byteOffset, view.byteLength, "a buffer view reaches past its buffer") > buffer.size())
        throw std::runtime_error("a buffer view reaches past its buffer");
    return buffer;
}

// The bytes of element `i` of an accessor, checked against its buffer.
class AccessorReader {
public:
    AccessorReader(const tinygltf::Model& model, int index) {
        if (index < 0 || static_cast<std::size_t>(index) >= model.accessors.size()) throw std::runtime_error("bad accessor");
        accessor_ = &model.accessors[static_cast<std::size_t>(index)];
        if (accessor_->sparse.isSparse) throw std::runtime_error("sparse accessors are not read");
        // This call also proves the view index valid, which the unchecked lookup on the next line
        // depends on.
        const std::vector<unsigned char>& buffer = ViewedBuffer(model, accessor_->bufferView);
        const tinygltf::BufferView& view = model.bufferViews[static_cast<std::size_t>(accessor_->bufferView)];
        const int components = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(accessor_->type));
        const int componentSize = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(accessor_->componentType));
        if (components <= 0 || componentSize <= 0) throw std::runtime_error("bad accessor type");
        elementSize_ = static_cast<std::size_t>(components) * static_cast<std::size_t>(componentSize);
        // A stride of 0 means tightly packed elements.
        stride_ = view.byteStride ? view.byteStride : elementSize_;
        // A count near a fraction of 2^64 must not wrap the span back into the buffer.
        const std::size_t count = accessor_->count;
        // The last element needs only its own size, not a full stride: three elements of 12 bytes
        // at stride 16 span 16 * 2 + 12 = 44 bytes, not 48. An empty accessor spans nothing, which
        // also keeps count - 1 from wrapping.
        const std::size_t span = count == 0 ? 0 : CheckedSize(stride_, count - 1, elementSize_, "accessor reaches past its buffer");
        // The offset is tested first, so the subtraction after it cannot go below zero.
        if (accessor_->byteOffset > view.byteLength || span > view.byteLength - accessor_->byteOffset)
            throw std::runtime_error("accessor reaches past its buffer");
        // Points into the model's buffer, so the model must outlive the reader.
        data_ = buffer.data() + view.byteOffset + accessor_->byteOffset;
    }
    std::size_t Count() const { return accessor_->count; }
    int Type() const { return accessor_->type; }
    int ComponentType() const { return accessor_->componentType; }
    // Does no check of its own; the constructor's span check covers i below Count() and nothing
    // beyond.
    const unsigned char* At(std::size_t i) const { return data_ + stride_ * i; }

    std::vector<float> Floats(int wantType) const {
        // Fixes the element size at a whole number of floats, which the division and the copies
        // below need. Normalized integer attributes are refused as well.
        if (Type() != wantType || ComponentType() != TINYGLTF_COMPONENT_TYPE_FLOAT)
            throw std::runtime_error("attribute is not of float vectors");
        const std::size_t components = elementSize_ / sizeof(float);
        std::vector<float> out(CheckedSize(Count(), components, 0, "an accessor too large to read"));
        // memcpy is used because an element may start at an address that is not aligned for float.
        for (std::size_t i = 0; i < Count(); ++i) std::memcpy(&out[i * components], At(i), elementSize_);
        return out;
    }

    // Widens 8-bit and 16-bit indices to 32 bits, so the callers handle one type. The values are
    // not compared with a vertex count here; ReadPrimitive does that.
    std::vector<std::uint32_t> Indices() const {
        std::vector<std::uint32_t> out(Count());
        for (std::size_t i = 0; i < Count(); ++i) {
            const unsigned char* p = At(i);
            switch (ComponentType()) {
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: out[i] = *p; break;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                std::uint16_t v;
                std::memcpy(&v, p, sizeof(v));
                out[i] = v;
                break;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: std::memcpy(&out[i], p, sizeof(std::uint32_t)); break;
            default: throw std::runtime_error("indices of an unknown type");
            }
        }
        return out;
    }

private:
    const tinygltf::Accessor* accessor_ = nullptr;
    const unsigned char* data_ = nullptr;
    std::size_t elementSize_ = 0;
    std::size_t stride_ = 0;
};

// The triangles of one primitive as the package holds them; nothing for a primitive that is not
// drawn as triangles.
std::optional<ModelMesh> ReadPrimitive(const tinygltf::Model& model, const tinygltf::Primitive& primitive) {
    // tinygltf uses -1 for a mode that is not set, and glTF draws such a primitive as triangles.
    if (primitive.mode != TINYGLTF_MODE_TRIANGLES && primitive.mode != -1) return std::nullopt;
    const auto position = primitive.attributes.find("POSITION");
    if (position == primitive.attributes.end()) return std::nullopt;
    ModelMesh part;
    part.material = primitive.material;
    // No material, or an index outside the list, leaves the base colour at its default white.
    if (primitive.material >= 0 && static_cast<std::size_t>(primitive.material) < model.materials.size()) {
        const std::vector<double>& color = model.materials[static_cast<std::size_t>(primitive.material)].pbrMetallicRoughness.baseColorFactor;
        for (std::size_t c = 0; c < 4 && c < color.size(); ++c) part.baseColor[c] = static_cast<float>(color[c]);
    }
    part.positions = AccessorReader(model, position->second).Floats(TINYGLTF_TYPE_VEC3);
    const std::size_t vertices = part.positions.size() / 3;
    if (const auto normal = primitive.attributes.find("NORMAL"); normal != primitive.attributes.end()) {
        part.normals = AccessorReader(model, normal->second).Floats(TINYGLTF_TYPE_VEC3);
        if (part.normals.size() != part.positions.size()) throw std::runtime_error("normals do not match positions");
    }
    if (const auto uv = primitive.attributes.find("TEXCOORD_0"); uv != primitive.attributes.end()) {
        part.uvs = AccessorReader(model, uv->second).Floats(TINYGLTF_TYPE_VEC2);
        if (part.uvs.size() != vertices * 2) throw std::runtime_error("texture coordinates do not match positions");
    }
    if (primitive.indices >= 0) {
        part.indices = AccessorReader(model, primitive.indices).Indices();
    } else {
        // Without indices the vertices are taken in order, three per triangle: six vertices give 0
        // to 5, which is two triangles.
        part.indices.resize(vertices);
        for (std::size_t i = 0; i < vertices; ++i) part.indices[i] = static_cast<std::uint32_t>(i);
    }
    // From here on, an index can be used on positions, and on normals and coordinates where
    // present, without another range check.
    for (const std::uint32_t index : part.indices)
        if (index >= vertices) throw std::runtime_error("an index points past the vertices");
    return part;
}

void AddMesh(const tinygltf::Model& model, const tinygltf::Mesh& mesh, const glm::mat4& transform, ModelTemplate& out) {
    // Normals need the inverse transpose to stay perpendicular under uneven scale. With scale (2,
    // 1, 1), the edge (1, -1, 0) becomes (2, -1, 0) and the normal (1, 1, 0) becomes (0.5, 1, 0):
    // their dot product is still 0.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(transform)));
    for (const tinygltf::Primitive& primitive : mesh.primitives) {
        // Each call reads a fresh copy, so the vertices can be transformed in place. A mesh used
        // by two nodes is placed twice, and the package's own data stays unchanged.
        std::optional<ModelMesh> read = ReadPrimitive(model, primitive);
        if (!read) continue;
        ModelMesh& part = *read;
        const std::size_t vertices = part.positions.size() / 3;
        for (std::size_t v = 0; v < vertices; ++v) {
            const glm::vec4 p = transform * glm::vec4(part.positions[v * 3], part.positions[v * 3 + 1], part.positions[v * 3 + 2], 1.0f);
            for (int c = 0; c < 3; ++c) part.positions[v * 3 + static_cast<std::size_t>(c)] = p[c];
            if (!part.normals.empty()) {
                glm::vec3 n = normalMatrix * glm::vec3(part.normals[v * 3], part.normals[v * 3 + 1], part.normals[v * 3 + 2]);
                const float length = glm::length(n);
                // A zero normal stays zero, since dividing by its length would give NaN.
                if (length > 0.0f) n /= length;
                for (int c = 0; c < 3; ++c) part.normals[v * 3 + static_cast<std::size_t>(c)] = n[c];
            }
        }
        out.meshes.push_back(std::move(part));
    }
}

// Adds the node's mesh, then its children, depth first. `transform` is the complete placement of
// this node, already including its local part, so the caller decides whether the starting node's
// own transform counts.
void AddNode(const tinygltf::Model& model, int index, const glm::mat4& transform, ModelTemplate& out, int depth) {
    if (index < 0 || static_cast<std::size_t>(index) >= model.nodes.size() || depth > kMaxNodeDepth)
        throw std::runtime_error("bad node hierarchy");
    const tinygltf::Node& node = model.nodes[static_cast<std::size_t>(index)];
    if (node.mesh >= 0) {
        if (static_cast<std::size_t>(node.mesh) >= model.meshes.size()) throw std::runtime_error("bad mesh");
        AddMesh(model, model.meshes[static_cast<std::size_t>(node.mesh)], transform, out);
    }
    // The child's transform is worked out before the called function can check the index, so this
    // line guards itself: max keeps a negative index from becoming a huge one, and at() throws for
    // one past the end. A negative child then reads node 0 here, but is passed on unchanged and
    // refused by the call.
    for (const int child : node.children)
        AddNode(model, child, transform * LocalTransform(model.nodes.at(static_cast<std::size_t>(std::max(child, 0)))), out, depth + 1);
}

// The first match wins and nodes are searched before materials, so a node hides a material of the
// same name. An unknown name gives null, not an exception.
std::shared_ptr<const PackageObject> BuildObject(const tinygltf::Model& model, const std::string& name) {
    for (std::size_t i = 0; i < model.nodes.size(); ++i) {
        if (model.nodes[i].name != name) continue;
        auto result = std::make_shared<ModelTemplate>();
        result->name = name;
        // The target's own placement belongs to the package's scene, not to the model.
        AddNode(model, static_cast<int>(i), glm::mat4(1.0f), *result, 0);
        // The first vertex replaces the zero bounds instead of being merged with them: x values of
        // 3 and 5 give 3 to 5, not 0 to 5. A model with no vertices keeps zero bounds.
        bool first = true;
        for (const ModelMesh& mesh : result->meshes) {
            for (std::size_t v = 0; v + 2 < mesh.positions.size(); v += 3) {
                for (std::size_t c = 0; c < 3; ++c) {
                    const float value = mesh.positions[v + c];
                    result->boundsMin[c] = first ? value : std::min(result->boundsMin[c], value);
                    result->boundsMax[c] = first ? value : std::max(result->boundsMax[c], value);
                }
                first = false;
            }
        }
        return result;
    }
    for (const tinygltf::Material& material : model.materials) {
        if (material.name != name) continue;
        auto result = std::make_shared<ModelMaterial>();
        result->name = name;
        const std::vector<double>& color = material.pbrMetallicRoughness.baseColorFactor;
        for (std::size_t c = 0; c < 4 && c < color.size(); ++c) result->baseColor[c] = static_cast<float>(color[c]);
        return result;
    }
    return nullptr;
}

// ---- checking a package before it is taken ----

// Everything BuildObject reads, checked once when the package opens, so that a package that
// opens never fails or overruns later while a blade is built from it.
void CheckModel(const tinygltf::Model& model) {
    std::vector<std::size_t> meshValues(model.meshes.size());
    // Reads each primitive the way a build will, for the exceptions as much as for the sizes. A
    // mesh counts its vertices plus its indices: a quad of 4 vertices and 6 indices counts 10.
    for (std::size_t m = 0; m < model.meshes.size(); ++m)
        for (const tinygltf::Primitive& primitive : model.meshes[m].primitives)
            if (const std::optional<ModelMesh> part = ReadPrimitive(model, primitive))
                meshValues[m] = CheckedSize(1, meshValues[m], part->positions.size() / 3 + part->indices.size(), "a mesh too large");
    // With one parent at most, the nodes form trees, so building one visits each node once.
    std::vector<int> parent(model.nodes.size(), -1);
    for (std::size_t n = 0; n < model.nodes.size(); ++n) {
        const tinygltf::Node& node = model.nodes[n];
        if (node.mesh >= 0 && static_cast<std::size_t>(node.mesh) >= model.meshes.size()) throw std::runtime_error("bad mesh");
        for (const int child : node.children) {
            // A child listed twice, even by the same node, already has a parent and is refused.
            if (child < 0 || static_cast<std::size_t>(child) >= model.nodes.size() || parent[static_cast<std::size_t>(child)] != -1)
                throw std::runtime_error("bad node hierarchy");
            parent[static_cast<std::size_t>(child)] = static_cast<int>(n);
        }
    }
    std::size_t placed = 0;
    for (std::size_t n = 0; n < model.nodes.size(); ++n) {
        // Walking up to the root measures the depth and also catches cycles. A node that is its
        // own child has itself as parent, so the walk never meets -1 and throws at step 65.
        int depth = 0;
        for (int up = parent[n]; up >= 0; up = parent[static_cast<std::size_t>(up)])
            if (++depth > kMaxNodeDepth) throw std::runtime_error("bad node hierarchy");
        // The count is per node, not per mesh: 1000 nodes sharing a mesh of 10 values place 10000.
        // The mesh index was checked in the loop above.
        if (model.nodes[n].mesh >= 0) placed = CheckedSize(1, placed, meshValues[static_cast<std::size_t>(model.nodes[n].mesh)], "the models are too large");
    }
    if (placed > kMaxPlacedValues) throw std::runtime_error("the models are too large");
}

// The parser recurses once for each array or object a value opens; the nesting is measured on
// the raw JSON chunk first. False with `error` set when the bytes are not a glTF binary or nest
// too deep.
[[nodiscard]] bool JsonNestingFits(const std::vector<std::uint8_t>& bytes, std::string& error) {
    std::uint32_t jsonLength = 0;
    // A binary glTF has a 12-byte header, then the first chunk's length at byte 12, its type at 16
    // and its data from 20. The size test comes first because the other reads depend on it, as
    // does the subtraction below.
    if (bytes.size() < 20 || std::memcmp(bytes.data(), "glTF", 4) != 0 || std::memcmp(bytes.data() + 16, "JSON", 4) != 0) {
        error = "not a glTF binary";
        return false;
    }
    std::memcpy(&jsonLength, bytes.data() + 12, sizeof(jsonLength));
    if (jsonLength > bytes.size() - 20) {
        error = "the model's JSON reaches past the package";
        return false;
    }
    // Brackets inside strings open nothing, so the scan follows quotes and escapes: {"a":"[["}
    // reaches depth 1. Only nesting is judged here; malformed JSON is left to the parser.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (std::size_t i = 20; i < 20 + std::size_t{jsonLength}; ++i) {
        const char c = static_cast<char>(bytes[i]);
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) {
                error = "the model's JSON nests deeper than " + std::to_string(kMaxJsonDepth);
                return false;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A closer at depth 0 is skipped, because a negative depth would let later nesting
            // exceed the limit unnoticed.
            --depth;
        }
    }
    return true;
}

// The parser's way to the device's files: every file it asks for is noted and refused unopened
// (a FIFO there would hold the loading thread for good).
struct OutsideFiles {
    // Filled through the `self` pointer that Parse registers with the callbacks. Parse refuses the
    // package if anything is listed here, even when the parser itself got by without the file.
    std::vector<std::string> asked;

    static bool Exists(const std::string& path, void* self) {
        static_cast<OutsideFiles*>(self)->asked.push_back(path);
        return false;
    }
    static std::string Expand(const std::string& path, void*) { return path; }
    static bool Read(std::vector<unsigned char>*, std::string* error, const std::string& path, void* self) {
        static_cast<OutsideFiles*>(self)->asked.push_back(path);
        if (error) *error = "outside files are not read";
        return false;
    }
    static bool Write(std::string* error, const std::string&, const std::vector<unsigned char>&, void*) {
        if (error) *error = "nothing is written";
        return false;
    }
};

// Model textures go through the game's image decoder, which holds the limits on what an image
// may unpack to.
void DecodeModelTexture(tinygltf::Image& image, int index, const unsigned char* bytes, std::size_t size) {
    std::string error;
    std::optional<Texture2D> decoded =
        TextureTools::Decode(std::span<const std::uint8_t>(bytes, size), ImageLimits::Shipped().modelTexturePixels, error);
    if (!decoded) throw std::runtime_error("image " + std::to_string(index) + " of the package can't be used: " + error);
    // The fields are rewritten to describe the decoded pixels, four channels of 8 bits, in place
    // of what the parser had set.
    image.width = decoded->width;
    image.height = decoded->height;
    image.component = 4;
    image.bits = 8;
    image.pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    image.image = std::move(decoded->pixels);
}

// Called by the parser for each image. A data address is decoded here; an image in a buffer
// view is left for TakeViewTextures, because the parser hands it over without checking the view
// against its buffer.
bool TakeEmbeddedTexture(tinygltf::Image* image, const int index, std::string* error, std::string*, int, int,
                         const unsigned char* bytes, int size, void*) {
    // Returning true lets the parser go on with this image not yet decoded.
    if (image->bufferView >= 0) return true;
    try {
        if (size <= 0) throw std::runtime_error("a texture of the model is empty");
        DecodeModelTexture(*image, index, bytes, static_cast<std::size_t>(size));
    } catch (const std::exception& e) {
        // Appended, so that messages the parser has already collected are kept.
        if (error) *error += e.what();
        return false;
    }
    return true;
}

// Runs once the whole model is loaded, when the views and buffers can be checked against each
// other. Images without a buffer view were decoded during loading and are skipped; a bad one
// throws and ends Parse.
void TakeViewTextures(tinygltf::Model& model) {
    for (std::size_t i = 0; i < model.images.size(); ++i) {
        tinygltf::Image& image = model.images[i];
        if (image.bufferView < 0) continue;
        const std::vector<unsigned char>& buffer = ViewedBuffer(model, image.bufferView);
        const tinygltf::BufferView& view = model.bufferViews[static_cast<std::size_t>(image.bufferView)];
        if (view.byteLength == 0) throw std::runtime_error("a texture of the model is empty");
        DecodeModelTexture(image, static_cast<int>(i), buffer.data() + view.byteOffset, view.byteLength);
    }
}

// What the worker hands back to Fetch: a null package means failure. It must be
// default-constructible, because BackgroundJob creates an empty result before the work runs.
struct ParsedPackage {
    std::shared_ptr<ModelPackage> package;
    std::string error;
};

} // namespace

// ---- package ---------------------------------------------------------------------------------

std::vector<std::string> ModelPackage::ObjectNames() const {
    std::vector<std::string> names;
    if (!_model) return names;
    for (const tinygltf::Node& node : _model->nodes) names.push_back(node.name);
    for (const tinygltf::Material& material : _model->materials) names.push_back(material.name);
    return names;
}

// The job holds its own reference to the model, so Unload, or the end of this package, cannot free
// the data during a build. On an unloaded package the job ends with a null result and text in
// Error(); an unknown name gives null with no error.
std::shared_ptr<AssetRequest> ModelPackage::LoadAssetAsync(const std::string& name) const {
    std::shared_ptr<const tinygltf::Model> model = _model;
    return AssetRequest::Run([model, name]() -> std::shared_ptr<const PackageObject> {
        if (!model) throw std::runtime_error("the package is unloaded");
        return BuildObject(*model, name);
    });
}

// ---- cache -----------------------------------------------------------------------------------

std::shared_ptr<IModelPackageCache> ModelPackageCache::Shared() {
    std::lock_guard lock(sharedMutex);
    // Created under the lock, so two first callers get the same cache. After SetShared(nullptr),
    // the next call here makes a default one.
    if (!sharedCache) sharedCache = std::make_shared<ModelPackageCache>();
    return sharedCache;
}

void ModelPackageCache::SetShared(std::shared_ptr<IModelPackageCache> cache) {
    std::lock_guard lock(sharedMutex);
    sharedCache = std::move(cache);
}

ModelPackageCache::ModelPackageCache(std::string folder)
    : _folder(folder.empty() ? ContentPaths::Join(ContentPaths::DataFolder(), "GameData/BundleCache") : std::move(folder)) {}

std::string ModelPackageCache::Folder() const { return _folder; }

std::string ModelPackageCache::PackagePath(const std::string& url) const {
    return ContentPaths::Join(Folder(), HashOf(url) + ".glb");
}

std::string ModelPackageCache::RecordPath(const std::string& url) const {
    return ContentPaths::Join(Folder(), HashOf(url) + ".version");
}

bool ModelPackageCache::IsReady() const {
    // Only success is remembered; after a failure the next call tries to create the folder again.
    if (_ready.load(std::memory_order_acquire)) return true;
    if (!platform::FileSystem::CreateFolders(_folder)) return false;
    _ready.store(true, std::memory_order_release);
    return true;
}

// Needs the package file and a matching record: the version on the first line, the address on the
// second. A missing or unreadable record counts as not cached, which leads Fetch to download.
bool ModelPackageCache::IsCached(const std::string& url, int version) const {
    if (!platform::FileSystem::IsFile(PackagePath(url))) return false;
    const std::optional<std::string> record = platform::FileSystem::ReadText(RecordPath(url));
    if (!record) return false;
    std::istringstream in(*record);
    int storedVersion = 0;
    std::string storedUrl;
    if (!(in >> storedVersion)) return false;
    // Steps over the line break after the number; without it getline would return an empty address
    // and nothing would ever match.
    in.ignore(1);
    std::getline(in, storedUrl);
    return storedVersion == version && storedUrl == url;
}

std::shared_ptr<ModelPackage> ModelPackageCache::Parse(const std::vector<std::uint8_t>& bytes, std::string& error) {
    // The parser takes the length as an unsigned int, so a larger size would be cut short on the
    // way in.
    if (bytes.empty() || bytes.size() > std::numeric_limits<unsigned int>::max()) {
        error = bytes.empty() ? "the package is empty" : "the package is too large";
        return nullptr;
    }
    if (!JsonNestingFits(bytes, error)) return nullptr;
    auto model = std::make_shared<tinygltf::Model>();
    tinygltf::TinyGLTF loader;
    OutsideFiles outside;
    loader.SetFsCallbacks({&OutsideFiles::Exists, &OutsideFiles::Expand, &OutsideFiles::Read, &OutsideFiles::Write, &outside});
    loader.SetImageLoader(&TakeEmbeddedTexture, nullptr);
    std::string warning;
    try {
        // `loaded` is looked at only after the list of outside files, so the refused file is named
        // in the error whether or not the parser gave up over it.
        const bool loaded = loader.LoadBinaryFromMemory(model.get(), &error, &warning, bytes.data(), static_cast<unsigned int>(bytes.size()));
        // A downloaded model takes its buffers and images from its own bytes alone.
        if (!outside.asked.empty()) throw std::runtime_error("the model refers to the outside file '" + outside.asked.front() + "'");
        if (!loaded) {
            if (error.empty()) error = "not a glTF binary";
            return nullptr;
        }
        TakeViewTextures(*model);
        CheckModel(*model);
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
    // The parser may leave text behind even when it succeeds; a returned package always comes with
    // an empty error.
    error.clear();
    return std::make_shared<ModelPackage>(std::move(model));
}

// The address is taken by value because the routine is suspended during the transfer and the
// parsing, when a caller's string might be gone.
engine::Routine ModelPackageCache::Fetch(std::string url, int version, std::shared_ptr<PackageFetch> out) {
    const std::string path = PackagePath(url);
    // A cached copy that fails to open is set aside and fetched once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        out->error.clear();
        // Remembered for the end of the pass: only a stored copy that fails to open earns a second
        // attempt, a fresh download that fails does not.
        const bool cached = IsCached(url, version);
        if (!cached) {
            if (!platform::FileSystem::CreateFolders(Folder())) {
                out->error = "Can't create the package cache '" + Folder() + "'";
                co_return;
            }
            auto request = platform::WebRequest::Get(url);
            request->SetOutputFile(path);
            request->Send();
            co_await engine::WaitForAsync(request);
            if (request->isNetworkError() || request->isHttpError() || !request->error().empty()) {
                out->error = request->error().empty() ? "HTTP " + std::to_string(request->responseCode()) : request->error();
                co_return;
            }
            // The record is written last. With version 3 wanted and 2 on record, a download that
            // stops before this point leaves the record at 2, so version 3 still counts as not
            // cached.
            if (!platform::FileSystem::WriteAtomic(RecordPath(url), std::to_string(version) + "\n" + url + "\n")) {
                out->error = "Can't record the version of '" + path + "'";
                co_return;
            }
            out->downloaded = true;
            Log::Debug(TAG, "Package {0} of version {1} stored as {2}", url, version, path);
        }
        // Captures the path alone, by value, so the job can finish even if this routine is
        // destroyed while waiting.
        auto job = BackgroundJob<ParsedPackage>::Run([path] {
            ParsedPackage parsed;
            const std::optional<std::vector<std::uint8_t>> bytes = platform::FileSystem::ReadBytes(path);
            if (!bytes) {
                parsed.error = "the package file can't be read";
                return parsed;
            }
            parsed.package = Parse(*bytes, parsed.error);
            return parsed;
        });
        co_await engine::WaitForAsync(job);
        ParsedPackage parsed = job->TakeResult();
        // An exception in the job leaves an empty result, so its text is taken from the job and
        // the null package below is reported with a reason.
        if (!job->Error().empty()) parsed.error = job->Error();
        if (!parsed.package) {
            out->error = parsed.error.empty() ? "the package can't be read" : parsed.error;
            // A damaged copy must not serve again: the next fetch downloads it afresh.
            static_cast<void>(platform::FileSystem::Remove(RecordPath(url))); // logged where it fails
            SetAside(path);
            Log::Error(TAG, "Can't open the blade package '" + path + "' of '" + url + "': " + out->error);
            // The second pass finds no valid copy and downloads, so one call downloads at most
            // once. If neither file could be removed, the loop's limit of two still ends the call,
            // with the error set.
            if (cached) continue;
            co_return;
        }
        out->package = std::move(parsed.package);
        co_return;
    }
}

void ModelPackageCache::SetAside(const std::string& path) {
    // Only the newest damaged copy is kept, for a look at what the server sent.
    const std::string aside = path + ".bad";
    // On POSIX systems rename replaces an earlier copy of that name. When it fails the file is
    // deleted, so the damaged package does not stay under the name IsCached looks for.
    if (std::rename(path.c_str(), aside.c_str()) != 0) static_cast<void>(platform::FileSystem::Remove(path));
}

} // namespace TaskManager::Misc
