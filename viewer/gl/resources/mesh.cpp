/*
 * Puts OBJ geometry on the GPU twice: its corners as parsed, unindexed, and, when levels of detail
 * could be built, a second vertex buffer with indices. LoadObj reads and parses the file, then
 * Upload fills both sets along with the bounds and the solid box. All of it needs a current GL
 * context.
 */
#include "resources/mesh.h"

#include "files/file_text.h"
#include "obj/obj_parser.h"
#include "obj/solid_box.h"

#include <algorithm>
#include <numeric>

int CMesh::LoadObj(const std::string& path) {
    const auto text = ReadWholeFile(path, kMaxObjFileBytes);
    if (!text) return 1;
    Upload(ParseObj(*text));
    return 0;
}

namespace {

// A vertex array over vertices of kObjFloatsPerVertex floats in a new buffer.
void UploadVertices(const std::vector<float>& vertices, GLuint& buffer, GLuint& array) {
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)),
                 vertices.empty() ? nullptr : vertices.data(), GL_STATIC_DRAW);
    glGenVertexArrays(1, &array);
    glBindVertexArray(array);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // Floats to bytes: offset(3) is 12 and offset(6) is 24, within the 32-byte vertex.
    const auto offset = [](size_t floats) { return reinterpret_cast<const void*>(floats * sizeof(float)); };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kObjVertexBytes, offset(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, kObjVertexBytes, offset(3));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kObjVertexBytes, offset(6));
}

}  // namespace

void CMesh::Upload(const ObjGeometry& geometry) {
    vertexCount = geometry.vertexCount;
    bounds = BoundsOf(geometry);
    UploadVertices(geometry.vertices, vbo, vao);
    glBindVertexArray(0);

    const MeshLods lods = BuildMeshLods(geometry);
    levels = lods.levels;
    // Without levels the indexed names are not created, and the solid box comes from the raw
    // corners, numbered 0 to vertexCount - 1 in place of an index list.
    if (levels.empty()) {
        std::vector<std::uint32_t> corners(std::size_t(std::max(vertexCount, 0)));
        std::iota(corners.begin(), corners.end(), 0u);
        solidBox = SolidBoxOf(geometry.vertices, corners.data(), corners.size());
        return;
    }
    solidBox = SolidBoxOfEveryLevel(lods);
    UploadVertices(lods.vertices, indexedVbo, indexedVao);
    glGenBuffers(1, &indexBuffer);
    // UploadVertices leaves indexedVao bound, so this binding is recorded in it; unbinding the
    // array first would lose it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(lods.indices.size() * sizeof(std::uint32_t)),
                 lods.indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
}

// The result is dropped: after a failed read a new mesh keeps a vertexCount of 0.
void LoadResource(CMesh& mesh, const std::string& path) { mesh.LoadObj(path); }
