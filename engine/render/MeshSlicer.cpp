/*
 * Cuts triangle meshes in two along a plane and hands each half to a game object. CutMesh sorts
 * the triangles by the side their corners lie on, splits those that straddle the plane, collects
 * the split edges as an outline and closes both halves with Cap. Cut does the same for an object
 * after moving the plane into its mesh's space. The FillLowerHull and FillUpperHull calls come
 * afterwards and copy a finished hull into a target through Fill, which first has PrepareTarget
 * give the target a mesh it may edit. The SlicedHull carries the result between the two stages.
 */
#include "engine/render/MeshSlicer.h"

#include <string>

#include "diagnostics/Log.h"
#include "engine/GameObject.h"
#include "engine/render/Renderers.h"

namespace engine::render {

namespace {

constexpr const char* TAG = "MeshSlicer";

// One triangle corner with its attributes, gathered from the mesh's separate arrays so that a cut
// can interpolate them together.
struct Vertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec4 color;
    glm::vec2 uv;
};

// At t = 0 this gives `a`, at t = 1 `b`. The blended normal is shortened by the mix and so made
// unit length again; when two opposite normals cancel out, `a`'s is kept rather than dividing by
// zero.
Vertex Lerp(const Vertex& a, const Vertex& b, float t) {
    Vertex v;
    v.position = glm::mix(a.position, b.position, t);
    const glm::vec3 n = glm::mix(a.normal, b.normal, t);
    const float length = glm::length(n);
    v.normal = length > 1e-8f ? n / length : a.normal;
    v.color = glm::mix(a.color, b.color, t);
    v.uv = glm::mix(a.uv, b.uv, t);
    return v;
}

// Corners are not shared between triangles: each gets a new vertex, so a hull has as many vertices
// as indices and its attribute arrays stay equal in length.
void Emit(Mesh& hull, const Vertex& v) {
    hull.indices.push_back(static_cast<std::uint32_t>(hull.positions.size()));
    hull.positions.push_back(v.position);
    hull.normals.push_back(v.normal);
    hull.colors.push_back(v.color);
    hull.uvs.push_back(v.uv);
}

void EmitTriangle(Mesh& hull, const Vertex& a, const Vertex& b, const Vertex& c) {
    Emit(hull, a);
    Emit(hull, b);
    Emit(hull, c);
}

// Clearing keeps the arrays' capacity for the next cut. MarkChanged is not called on the hulls, so
// their bounds and version don't follow the contents; the copy in the target gets that call in
// Fill.
void Reset(MeshHandle& hull, const char* name) {
    if (!hull) hull = MakeMesh(name);
    hull->positions.clear();
    hull->normals.clear();
    hull->colors.clear();
    hull->uvs.clear();
    hull->indices.clear();
    hull->subMeshes.clear();
}

// Closes a hull with a fan around `centre`, each triangle wound so that its face normal
// (cross of the first two edges, as the mesh computes it) points along `outward`.
void Cap(Mesh& hull, const std::vector<glm::vec3>& outline, const glm::vec3& centre, const glm::vec3& outward) {
    const std::uint32_t first = static_cast<std::uint32_t>(hull.indices.size());
    // Planar texture coordinates across the cut.
    glm::vec3 axisU = glm::cross(outward, glm::vec3(0, 1, 0));
    // The cross product vanishes when `outward` runs along Y, and normalizing it would then give
    // NaN, so X serves as the second axis in that case.
    if (glm::dot(axisU, axisU) < 1e-6f) axisU = glm::cross(outward, glm::vec3(1, 0, 0));
    axisU = glm::normalize(axisU);
    const glm::vec3 axisV = glm::cross(outward, axisU);
    // The centre maps to (0.5, 0.5) and one mesh unit spans the texture once: a point 0.5 along
    // axisU gets (1.0, 0.5). `outward` must have unit length for this and for the normals.
    auto at = [&](const glm::vec3& p) {
        const glm::vec3 d = p - centre;
        return Vertex{p, outward, glm::vec4(1.0f), glm::vec2(glm::dot(d, axisU), glm::dot(d, axisV)) + 0.5f};
    };
    // The outline holds separate edges as pairs of points in no particular order, hence the step
    // of two.
    for (std::size_t i = 0; i + 1 < outline.size(); i += 2) {
        const glm::vec3& a = outline[i];
        const glm::vec3& b = outline[i + 1];
        // An edge may run either way round the centre, so its winding is tested. With the centre
        // at the origin, a = (1,0,0), b = (0,1,0) and outward +Z the dot product is 1 and the
        // order stays; for the other hull's -Z it is -1 and the two are swapped.
        if (glm::dot(glm::cross(a - centre, b - centre), outward) >= 0.0f) EmitTriangle(hull, at(centre), at(a), at(b));
        else EmitTriangle(hull, at(centre), at(b), at(a));
    }
    hull.subMeshes.push_back({first, static_cast<std::uint32_t>(hull.indices.size()) - first});
}

MeshRenderer* RendererOf(const GameObject& object) { return object.GetComponent<MeshRenderer>(); }

// Every check comes before the first write, so a refused fill leaves the target as it was.
bool Fill(const Mesh& hull, const GameObject& source, const MaterialHandle& crossSection, GameObject& target) {
    MeshFilter* sourceFilter = source.GetComponent<MeshFilter>();
    MeshFilter* targetFilter = target.GetComponent<MeshFilter>();
    MeshRenderer* sourceRenderer = RendererOf(source);
    MeshRenderer* targetRenderer = RendererOf(target);
    if (!sourceFilter || !sourceFilter->mesh || !sourceRenderer) {
        Log::Error(TAG, "Can't fill a hull from " + source.name() + ": it has no mesh or renderer");
        return false;
    }
    if (!targetFilter || !targetRenderer) {
        Log::Error(TAG, "Can't fill a hull into " + target.name() + ": it has no mesh filter or renderer");
        return false;
    }
    // Must come before the mesh is dereferenced: it may put a new mesh in the filter, and it
    // guarantees that there is one.
    MeshSlicer::PrepareTarget(target, hull.vertexCount());
    Mesh& mesh = *targetFilter->mesh;
    mesh.positions.assign(hull.positions.begin(), hull.positions.end());
    mesh.normals.assign(hull.normals.begin(), hull.normals.end());
    mesh.colors.assign(hull.colors.begin(), hull.colors.end());
    mesh.uvs.assign(hull.uvs.begin(), hull.uvs.end());
    mesh.indices.assign(hull.indices.begin(), hull.indices.end());
    mesh.subMeshes.assign(hull.subMeshes.begin(), hull.subMeshes.end());
    // After the copies, so that the bounds fit the new vertices and the raised version makes the
    // renderer upload them.
    mesh.MarkChanged();

    const Transform& from = source.transform();
    Transform& to = target.transform();
    // The placement is local, so source and target coincide in the world only if their parents'
    // placements agree.
    to.SetLocalPosition(from.localPosition());
    to.SetLocalRotation(from.localRotation());
    to.SetLocalScale(from.localScale());

    const std::vector<MaterialHandle>& materials = sourceRenderer->materials;
    targetRenderer->materials.assign(materials.begin(), materials.end());
    // A source with one sub-mesh gives a hull with two, and the material appended here becomes
    // entry 1, beside the cap's sub-mesh 1. The lists line up this way when the source has one
    // material for each sub-mesh.
    if (hull.subMeshCount() != sourceFilter->mesh->subMeshCount()) targetRenderer->materials.push_back(crossSection);
    return true;
}

} // namespace

// `mesh` must not be one of the hulls in `out`, since those are emptied before it is read.
bool MeshSlicer::CutMesh(const Mesh& mesh, const glm::vec3& point, const glm::vec3& normal, SlicedHull& out) {
    Reset(out.lower, "LowerHull");
    Reset(out.upper, "UpperHull");
    out.outline.clear();
    const float length = glm::length(normal);
    // Written as a negated comparison so that a NaN length is refused too.
    if (!(length > 1e-8f)) return false;
    const glm::vec3 n = normal / length;
    const std::size_t count = mesh.positions.size();
    // An attribute array counts only if it matches the positions in length; otherwise the face
    // normal, white or zero stands in for it.
    const bool hasNormals = mesh.normals.size() == count;
    const bool hasColors = mesh.colors.size() == count;
    const bool hasUvs = mesh.uvs.size() == count;
    Mesh& lower = *out.lower;
    Mesh& upper = *out.upper;

    auto vertex = [&](std::uint32_t i, const glm::vec3& face) {
        return Vertex{mesh.positions[i], hasNormals ? mesh.normals[i] : face, hasColors ? mesh.colors[i] : glm::vec4(1.0f),
                      hasUvs ? mesh.uvs[i] : glm::vec2(0.0f)};
    };

    glm::vec3 centre(0.0f);
    const int subMeshes = mesh.subMeshCount();
    for (int s = 0; s < subMeshes; ++s) {
        const SubMesh range = mesh.subMesh(s);
        const std::uint32_t lowerFirst = static_cast<std::uint32_t>(lower.indices.size());
        const std::uint32_t upperFirst = static_cast<std::uint32_t>(upper.indices.size());
        // One or two indices left over at the end of a range form no triangle and are ignored.
        for (std::uint32_t k = 0; k + 3 <= range.indexCount; k += 3) {
            const std::uint32_t at = range.firstIndex + k;
            // Widened before the addition, so that an index near the 32-bit limit can't wrap round
            // and pass the test.
            if (static_cast<std::size_t>(at) + 2 >= mesh.indices.size()) break;
            const std::uint32_t ia = mesh.indices[at], ib = mesh.indices[at + 1], ic = mesh.indices[at + 2];
            if (ia >= count || ib >= count || ic >= count) continue;
            const glm::vec3 face = [&] {
                const glm::vec3 c = glm::cross(mesh.positions[ib] - mesh.positions[ia], mesh.positions[ic] - mesh.positions[ia]);
                const float l = glm::length(c);
                return l > 1e-8f ? c / l : glm::vec3(0, 1, 0);
            }();
            const Vertex tri[3] = {vertex(ia, face), vertex(ib, face), vertex(ic, face)};
            float d[3];
            bool above[3];
            int aboveCount = 0;
            for (int j = 0; j < 3; ++j) {
                // Signed distance from the plane. A corner exactly on it counts as below, so the
                // two sides never both claim it.
                d[j] = glm::dot(n, tri[j].position - point);
                above[j] = d[j] > 0.0f;
                aboveCount += above[j] ? 1 : 0;
            }
            if (aboveCount == 0) {
                EmitTriangle(lower, tri[0], tri[1], tri[2]);
                continue;
            }
            if (aboveCount == 3) {
                EmitTriangle(upper, tri[0], tri[1], tri[2]);
                continue;
            }
            // One vertex alone on its side: rotate the triangle so that it comes first,
            // keeping the winding.
            int lone = 0;
            // With one corner above, the match is the one that is true; with two above, the one
            // that is false.
            for (int j = 0; j < 3; ++j)
                if (above[j] == (aboveCount == 1)) lone = j;
            const Vertex& a = tri[lone];
            const Vertex& b = tri[(lone + 1) % 3];
            const Vertex& c = tri[(lone + 2) % 3];
            const float da = d[lone], db = d[(lone + 1) % 3], dc = d[(lone + 2) % 3];
            // The distances change linearly along an edge, so the crossing lies at da / (da - db):
            // da = 1 and db = -3 give 0.25. The divisor can't be zero, because one distance is
            // above zero and the other is not.
            const Vertex ab = Lerp(a, b, da / (da - db));
            const Vertex ac = Lerp(a, c, da / (da - dc));
            Mesh& loneSide = aboveCount == 1 ? upper : lower;
            Mesh& pairSide = aboveCount == 1 ? lower : upper;
            // The lone corner keeps a small triangle; the remaining quad ab, b, c, ac is split
            // along ab to c. All three keep the source's winding.
            EmitTriangle(loneSide, a, ab, ac);
            EmitTriangle(pairSide, ab, b, c);
            EmitTriangle(pairSide, ab, c, ac);
            out.outline.push_back(ab.position);
            out.outline.push_back(ac.position);
            centre += ab.position + ac.position;
        }
        // Pushed even when this side got no triangles, so that sub-mesh numbers still match the
        // source's materials.
        lower.subMeshes.push_back({lowerFirst, static_cast<std::uint32_t>(lower.indices.size()) - lowerFirst});
        upper.subMeshes.push_back({upperFirst, static_cast<std::uint32_t>(upper.indices.size()) - upperFirst});
    }
    if (lower.indices.empty() || upper.indices.empty()) return false;
    if (!out.outline.empty()) {
        // The mean of all edge end points, which lies inside the outline when that is convex.
        centre /= static_cast<float>(out.outline.size());
        // The lower hull lies behind the plane, so its cap faces along the normal and the upper
        // one's faces against it.
        Cap(lower, out.outline, centre, n);
        Cap(upper, out.outline, centre, -n);
    } else {
        // Both sides have triangles but none was split, as when the plane runs between separate
        // parts. An empty cap keeps the sub-mesh count one above the source's, which Fill relies
        // on.
        lower.subMeshes.push_back({static_cast<std::uint32_t>(lower.indices.size()), 0});
        upper.subMeshes.push_back({static_cast<std::uint32_t>(upper.indices.size()), 0});
    }
    return true;
}

bool MeshSlicer::Cut(const GameObject& object, const glm::vec3& point, const glm::vec3& normal, SlicedHull& out) {
    const MeshFilter* filter = object.GetComponent<MeshFilter>();
    if (!filter || !filter->mesh) {
        // Emptied on failure too, so that the halves of an earlier cut don't linger.
        Reset(out.lower, "LowerHull");
        Reset(out.upper, "UpperHull");
        return false;
    }
    // Plane into the mesh's space: points by the inverse placement, the normal by the
    // transpose of the placement (the inverse transpose of the inverse).
    const glm::mat4 toWorld = object.transform().localToWorldMatrix();
    const glm::vec3 localPoint = glm::vec3(glm::inverse(toWorld) * glm::vec4(point, 1.0f));
    // With a scale of (2,1,1), the world normal (1,1,0) becomes (2,1,0). It needn't have unit
    // length, as CutMesh normalizes it.
    const glm::vec3 localNormal = glm::transpose(glm::mat3(toWorld)) * normal;
    return CutMesh(*filter->mesh, localPoint, localNormal, out);
}

bool MeshSlicer::FillLowerHull(const SlicedHull& hull, const GameObject& source, const MaterialHandle& crossSection,
                               GameObject& target) {
    // A hull that was never cut has no mesh and gives false without a log line.
    return hull.lower && Fill(*hull.lower, source, crossSection, target);
}

bool MeshSlicer::FillUpperHull(const SlicedHull& hull, const GameObject& source, const MaterialHandle& crossSection,
                               GameObject& target) {
    return hull.upper && Fill(*hull.upper, source, crossSection, target);
}

// Reserving only ever grows the arrays, so repeated calls with smaller counts cost nothing. A
// target without a filter is left alone.
void MeshSlicer::PrepareTarget(GameObject& target, int vertices) {
    MeshFilter* filter = target.GetComponent<MeshFilter>();
    if (!filter) return;
    // A mesh held by anyone else (the template and its other copies) is not ours to edit.
    if (!filter->mesh || filter->mesh.use_count() > 1) filter->mesh = MakeMesh(target.name());
    Mesh& mesh = *filter->mesh;
    // A negative count would turn into a huge size, so it is taken as zero.
    const std::size_t n = static_cast<std::size_t>(vertices > 0 ? vertices : 0);
    mesh.positions.reserve(n);
    mesh.normals.reserve(n);
    mesh.colors.reserve(n);
    mesh.uvs.reserve(n);
    // As many indices as vertices, because Emit writes one of each per corner.
    mesh.indices.reserve(n);
    mesh.subMeshes.reserve(8);
}

} // namespace engine::render
