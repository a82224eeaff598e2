#pragma once
// Model packages: glTF binaries holding named blade models, downloaded once per address and
// version and kept on the device until the version changes. The cache is reached through
// this interface, so that restriction policies and tests can stand in for it.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Routine.h"
#include "tasks/Misc/BackgroundJob.h"

namespace tinygltf {
class Model;
}

namespace TaskManager::Misc {

// Something taken out of a package by name.
class PackageObject {
public:
    virtual ~PackageObject() = default;
    std::string name;
};

// One drawable part of a model, in the model's own frame: triangles, three floats per
// position and normal, two per texture coordinate (normals and coordinates may be empty).
struct ModelMesh {
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> uvs;
    std::vector<std::uint32_t> indices;
    int material = -1; // index into the package's materials, -1 for none
    std::array<float, 4> baseColor{1, 1, 1, 1}; // that material's base colour
};

// A model ready to be copied into a scene: the named node of the package with everything
// under it, child transforms baked in.
class ModelTemplate : public PackageObject {
public:
    std::vector<ModelMesh> meshes;
    std::array<float, 3> boundsMin{0, 0, 0};
    std::array<float, 3> boundsMax{0, 0, 0};
};

// A named material of the package.
class ModelMaterial : public PackageObject {
public:
    std::array<float, 4> baseColor{1, 1, 1, 1};
};

using AssetRequest = BackgroundJob<std::shared_ptr<const PackageObject>>;

// A package read from its file.
class ModelPackage {
public:
    explicit ModelPackage(std::shared_ptr<const tinygltf::Model> model) : _model(std::move(model)) {}

    bool IsLoaded() const { return _model != nullptr; }
    // Names of the nodes and materials in the package.
    std::vector<std::string> ObjectNames() const;
    // Builds the object named `name` off the main thread: a node gives a ModelTemplate, a
    // material a ModelMaterial, anything else nothing.
    std::shared_ptr<AssetRequest> LoadAssetAsync(const std::string& name) const;
    // Lets the package go; objects already taken out of it stay valid.
    void Unload() { _model.reset(); }

private:
    std::shared_ptr<const tinygltf::Model> _model;
};

// What a fetch gave.
struct PackageFetch {
    std::shared_ptr<ModelPackage> package; // null on failure
    std::string error; // empty on success
    bool downloaded = false; // false when the cached copy served
};

class IModelPackageCache {
public:
    virtual ~IModelPackageCache() = default;
    // Whether the cache can take requests (its folder exists or can be made).
    virtual bool IsReady() const = 0;
    // Whether the package of `url` at `version` is on the device.
    virtual bool IsCached(const std::string& url, int version) const = 0;
    // Fills `out` with the package of `url` at `version`, downloaded unless cached. A routine
    // to await; transfers and parsing happen off the main thread.
    virtual engine::Routine Fetch(std::string url, int version, std::shared_ptr<PackageFetch> out) = 0;
};

} // namespace TaskManager::Misc
