#include "resources/mesh.h"

#include "files/file_text.h"
#include "obj/obj_parser.h"

int CMesh::LoadObj(const std::string& path) {
    const auto text = ReadWholeFile(path, kMaxObjFileBytes);
    if (!text) return 1;
    Upload(ParseObj(*text));
    return 0;
}

void CMesh::Upload(const ObjGeometry& geometry) {
    vertexCount = geometry.vertexCount;
    bounds = BoundsOf(geometry);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(geometry.vertices.size() * sizeof(float)),
                 geometry.vertices.empty() ? nullptr : geometry.vertices.data(), GL_STATIC_DRAW);
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const auto offset = [](size_t floats) { return reinterpret_cast<const void*>(floats * sizeof(float)); };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kObjVertexBytes, offset(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, kObjVertexBytes, offset(3));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kObjVertexBytes, offset(6));
    glBindVertexArray(0);
}

void LoadResource(CMesh& mesh, const std::string& path) { mesh.LoadObj(path); }
