#include "obj/obj_parser.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

constexpr size_t kMaxWord = 255;
constexpr size_t kMaxLineRest = 255;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A cursor over the file's bytes that reads the way formatted input does: every
// number skips the white space before it, a failed conversion consumes nothing.
class Reader {
public:
    explicit Reader(const std::string& text) : text_(text), pos_(0) {}

    // The next white-space-delimited word; false at the end of the text. A word
    // longer than kMaxWord comes back empty, so that it matches no statement.
    bool Word(std::string_view& word) {
        SkipSpace();
        if (pos_ >= text_.size()) return false;
        const size_t start = pos_;
        while (pos_ < text_.size() && !IsSpace(text_[pos_])) ++pos_;
        word = std::string_view(text_).substr(start, pos_ - start);
        if (word.size() > kMaxWord) word = {};
        return true;
    }

    bool Float(float& value) {
        SkipSpace();
        const char* begin = text_.c_str() + pos_;
        char* end = nullptr;
        const float v = std::strtof(begin, &end);
        if (end == begin) return false;
        pos_ += static_cast<size_t>(end - begin);
        value = v;
        return true;
    }

    bool Int(long long& value) {
        SkipSpace();
        const char* begin = text_.c_str() + pos_;
        char* end = nullptr;
        errno = 0;
        const long long v = std::strtoll(begin, &end, 0);
        if (end == begin) return false;
        pos_ += static_cast<size_t>(end - begin);
        value = errno == ERANGE ? 0 : v;  // 0 is never a valid index
        return true;
    }

    bool Literal(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    // The rest of the line, at most kMaxLineRest characters of it; what lies
    // beyond on a longer line is read as further words.
    void DiscardLine() {
        for (size_t n = 0; n < kMaxLineRest && pos_ < text_.size(); ++n)
            if (text_[pos_++] == '\n') return;
    }

private:
    void SkipSpace() {
        while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
    }

    const std::string& text_;
    size_t pos_;
};

template <size_t N>
void ReadFloats(Reader& reader, std::vector<std::array<float, N>>& list) {
    std::array<float, N> values{};  // components that do not parse stay 0
    for (float& v : values)
        if (!reader.Float(v)) break;
    list.push_back(values);
}

// Reads "%i/%i/%i" three times; false when any of the nine numbers is missing.
bool ReadFace(Reader& reader, std::array<long long, 9>& face) {
    for (int corner = 0; corner < 3; ++corner)
        for (int k = 0; k < 3; ++k) {
            if (k > 0 && !reader.Literal('/')) return false;
            if (!reader.Int(face[corner * 3 + k])) return false;
        }
    return true;
}

bool InRange(long long index, size_t size) { return index >= 1 && static_cast<unsigned long long>(index) <= size; }

}  // namespace

ObjGeometry ParseObj(const std::string& text) {
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<float, 2>> texCoords;
    std::vector<std::array<float, 3>> normals;
    std::vector<std::array<long long, 9>> faces;

    Reader reader(text);
    std::string_view word;
    while (reader.Word(word)) {
        if (word == "v") {
            ReadFloats(reader, positions);
        } else if (word == "vt") {
            ReadFloats(reader, texCoords);
        } else if (word == "vn") {
            ReadFloats(reader, normals);
        } else if (word == "f") {
            std::array<long long, 9> face{};
            bool keep = ReadFace(reader, face);
            for (int corner = 0; keep && corner < 3; ++corner)
                keep = InRange(face[corner * 3], positions.size()) && InRange(face[corner * 3 + 1], texCoords.size()) &&
                       InRange(face[corner * 3 + 2], normals.size());
            if (keep) faces.push_back(face);
        }
        reader.DiscardLine();
    }

    ObjGeometry geometry;
    geometry.vertexCount = static_cast<int>(faces.size() * 3);
    geometry.vertices.reserve(faces.size() * 3 * kObjFloatsPerVertex);
    for (const auto& face : faces)
        for (int corner = 0; corner < 3; ++corner) {
            const auto& p = positions[face[corner * 3] - 1];
            const auto& t = texCoords[face[corner * 3 + 1] - 1];
            const auto& n = normals[face[corner * 3 + 2] - 1];
            geometry.vertices.insert(geometry.vertices.end(), {p[0], p[1], p[2], n[0], n[1], n[2], t[0], t[1]});
        }
    return geometry;
}
