// The blade package reader on any bytes as a glTF binary: it gives a package or a reason; from
// a package every node and material builds without failing, and every mesh of a built model
// holds whole triangles whose indices point at its own vertices.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FuzzFolder.h"
#include "tasks/Misc/ModelPackageCache.h"

namespace {

using fuzzing::Expect;
using TaskManager::Misc::ModelMesh;
using TaskManager::Misc::ModelPackage;
using TaskManager::Misc::ModelPackageCache;
using TaskManager::Misc::ModelTemplate;
using TaskManager::Misc::PackageObject;

std::shared_ptr<const PackageObject> Build(const ModelPackage& package, const std::string& name) {
    auto request = package.LoadAssetAsync(name);
    while (!request->isDone()) std::this_thread::sleep_for(std::chrono::microseconds(50));
    // A package that opened was checked whole: building from it never fails.
    Expect(request->Error().empty());
    return request->TakeResult();
}

void CheckMesh(const ModelMesh& mesh) {
    Expect(mesh.positions.size() % 3 == 0);
    const std::size_t vertices = mesh.positions.size() / 3;
    Expect(mesh.normals.empty() || mesh.normals.size() == mesh.positions.size());
    Expect(mesh.uvs.empty() || mesh.uvs.size() == vertices * 2);
    for (const std::uint32_t index : mesh.indices) Expect(index < vertices);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    std::string error;
    const std::shared_ptr<ModelPackage> package = ModelPackageCache::Parse(bytes, error);
    if (!package) {
        Expect(!error.empty());
        return 0;
    }
    Expect(error.empty());
    for (const std::string& name : package->ObjectNames()) {
        const std::shared_ptr<const PackageObject> object = Build(*package, name);
        Expect(object != nullptr);
        if (const auto model = std::dynamic_pointer_cast<const ModelTemplate>(object))
            for (const ModelMesh& mesh : model->meshes) CheckMesh(mesh);
    }
    return 0;
}
