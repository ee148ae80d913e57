#pragma once
// Writing the .glb whole or not at all.
#include <string>

#include <tiny_gltf.h>

// Serialises to a temporary file beside path, flushes it to disk and renames it
// over path; on any failure the temporary file is removed and error says why.
bool WriteGlbAtomically(const tinygltf::Model& model, const std::string& path, std::string& error);

// The temporary file being written, for a signal handler to remove; empty when none.
const char* PendingTemporaryFile();
