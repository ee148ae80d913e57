#pragma once
// A triangle mesh from an OBJ file in a vertex buffer with its vertex array:
// position at attribute 0, normal at 1, texture coordinate at 2, 32 bytes a vertex.
#include <GL/glew.h>

#include "obj/mesh_lods.h"
#include "obj/obj_bounds.h"

#include <string>
#include <vector>

struct ObjGeometry;

struct CMesh {
    GLuint vao = 0;
    GLuint vbo = 0;
    int vertexCount = 0;
    // Around the positions uploaded; what the scene pass projects to skip sub-pixel objects.
    ObjBounds bounds;
    // The box every level of it draws whole (empty when none): what it hides
    // behind it, for the occlusion filter.
    ObjBounds solidBox;
    // The same surface welded and indexed, with simpler levels for distance,
    // as the scene pass draws it (indexedVao binds the index buffer too).
    GLuint indexedVao = 0;
    GLuint indexedVbo = 0;
    GLuint indexBuffer = 0;
    std::vector<MeshLevel> levels;

    // 0 when the file was read and uploaded, 1 when it cannot be opened.
    int LoadObj(const std::string& path);
    void Upload(const ObjGeometry& geometry);
};

void LoadResource(CMesh& mesh, const std::string& path);
