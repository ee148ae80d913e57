// The generator files: every model id they name is in the catalogue, every
// name they refer to exists, and what they place fits where it is placed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <pugixml.hpp>
#include <optional>
#include <sstream>

#include "content_files.h"

using namespace content_test;

namespace {

// The tests read the preset, list and roof files below this folder; the model catalogue and the
// server settings lie one level up, in RuntimeDir() itself.
std::filesystem::path Resources() { return RuntimeDir() / "resources"; }

// Words are cut at runs of whitespace, so blank text gives an empty vector and no returned word is
// empty. Expand relies on that when it reads a word's first character.
std::vector<std::string> Split(const std::string& text) {
    std::istringstream s(text);
    std::vector<std::string> out;
    for (std::string t; s >> t;) out.push_back(t);
    return out;
}

// The runtime data one test works on. The constructor fills the models and the variant lists,
// while meshes starts empty and grows as Mesh is asked for ids, which is why Reach needs a
// non-const Content.
struct Content {
    std::map<std::string, Model> models;
    std::map<std::string, std::string> lists;
    std::map<std::string, ObjFile> meshes;

    Content() {
        // A repeated model id keeps its first entry, because emplace leaves an existing key alone;
        // a repeated list id below keeps its last value, because it is assigned.
        for (auto& m : ReadCatalogue(RuntimeDir() / "Resources.xml")) models.emplace(m.id, m);
        pugi::xml_document doc;
        // The ASSERT macros return from the enclosing function and can't stand in a constructor,
        // so a failed load is recorded and construction goes on.
        EXPECT_TRUE(doc.load_file((Resources() / "variants_list.xml").c_str()));
        for (pugi::xml_node n : doc.child("VariantsList").children())
            if (n.type() == pugi::node_element) lists[n.attribute("id").value()] = n.attribute("value").value();
    }

    // Model ids of a variants text with every "@" reference followed; a
    // missing list or a cycle is an error.
    std::vector<std::string> Expand(const std::string& text, int depth = 0) const {
        std::vector<std::string> out;
        // The caller's text is depth 0, so a chain may pass through eight lists and the ninth is
        // taken for a circle. A list "a" holding "@a" thus ends at depth 9 with one failure
        // instead of recursing without end.
        if (depth > 8) {
            ADD_FAILURE() << "variant lists refer to each other in a circle: " << text;
            return out;
        }
        for (auto& t : Split(text)) {
            if (t[0] != '@') {
                out.push_back(t);
                continue;
            }
            auto it = lists.find(t.substr(1));
            // A missing list drops just this word; the rest of the text is still expanded, so one
            // run reports further bad names too.
            if (it == lists.end()) {
                ADD_FAILURE() << "no variant list " << t;
                continue;
            }
            auto more = Expand(it->second, depth + 1);
            // Nested ids go in where their reference stood and repeats stay: with a list a = "m1
            // m2", the text "m0 @a m1" becomes m0, m1, m2, m1.
            out.insert(out.end(), more.begin(), more.end());
        }
        return out;
    }

    // Reads a mesh on first use and keeps it. The reference stays valid while other meshes are
    // added, since std::map doesn't move its elements; the roof test depends on this, holding a
    // building's mesh while Reach loads more.
    const ObjFile& Mesh(const std::string& id) {
        auto it = meshes.find(id);
        if (it != meshes.end()) return it->second;
        ObjFile obj;
        // An id outside the catalogue gets a default ObjFile and no failure here; WalkPreset
        // reports unknown ids itself.
        if (models.count(id)) ReadObj(DataPath(RuntimeDir(), models.at(id).mesh), obj);
        return meshes.emplace(id, obj).first->second;
    }
};

// The models an entry may draw and its possible turns in radians. WalkPreset keeps a copy under
// the entry's name so that later entries can inherit it.
struct EntryInfo {
    std::vector<std::string> models;
    std::vector<double> turns;
};

// An absent attribute counts as 0. Text that isn't a number records a failure and also yields 0,
// so the caller can go on.
double Number(pugi::xml_attribute a) {
    float v = 0;
    if (a) {
        EXPECT_EQ(std::sscanf(a.value(), "%f", &v), 1) << a.name() << "=\"" << a.value() << "\"";
    }
    return v;
}

// Walks a preset's entries; calls `check` with each placed entry's candidate
// models, turns and offset. Returns the features the preset uses.
std::set<std::string> WalkPreset(Content& c, const std::filesystem::path& file,
                                 const std::function<void(const EntryInfo&, double x, double z)>& check) {
    std::set<std::string> features;
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_file(file.c_str())) << file;
    pugi::xml_node preset = doc.child("Preset");
    EXPECT_TRUE(preset) << file << " has no Preset";
    // Filled as the walk goes on, so a reference resolves only to an earlier entry; a name used
    // twice stands for the latest one.
    std::map<std::string, EntryInfo> named;
    for (pugi::xml_node e : preset.children()) {
        if (e.type() != pugi::node_element) continue;
        // The trace lives for one pass of the loop, so failures raised inside `check` also carry
        // the file and the entry's offset in it.
        SCOPED_TRACE(file.filename().string() + " entry " + std::to_string(e.offset_debug()));
        EntryInfo info;
        std::string depend = e.attribute("depend").value();
        if (!depend.empty()) {
            features.insert("depend");
            EXPECT_TRUE(named.count(depend)) << "depend on a name no earlier entry has: " << depend;
            // The entry starts from a copy of the named entry's models and turns. Its own Model or
            // Rotate then replaces the matching part; the offset is not inherited.
            if (named.count(depend)) info = named[depend];
        }
        // Unlike depend, this takes nothing over from the named entry, so without a depend as well
        // the entry needs a Model of its own.
        if (auto inv = e.attribute("inverse-depend")) {
            features.insert("inverse-depend");
            EXPECT_TRUE(named.count(inv.value())) << "inverse-depend on a name no earlier entry has: " << inv.value();
        }
        if (auto p = e.attribute("probability")) {
            features.insert("probability");
            double v = Number(p);
            EXPECT_TRUE(v >= 0 && v <= 1) << v;
        }
        if (pugi::xml_node m = e.child("Model")) {
            std::string variants = m.attribute("variants").value();
            if (variants.find('@') != std::string::npos) features.insert("@");
            info.models = c.Expand(variants);
            EXPECT_FALSE(info.models.empty());
        } else {
            EXPECT_FALSE(depend.empty()) << "an entry without Model places nothing unless it depends";
        }
        for (auto& id : info.models) EXPECT_TRUE(c.models.count(id)) << "no model " << id;
        pugi::xml_node t = e.child("Transform");
        // pugixml answers a missing child with a null node whose own children and attributes are
        // null too, so an entry without Transform gets offset 0 and no turns of its own without
        // further tests.
        pugi::xml_node tr = t.child("Translate"), rot = t.child("Rotate");
        if (tr) features.insert("Translate");
        if (rot) {
            features.insert(Split(rot.attribute("y").value()).size() > 1 ? "Rotate list" : "Rotate");
            // An entry's own turns replace the inherited ones instead of adding to them. A text of
            // "0 90" ends as 0 and about 1.5708.
            info.turns.clear();
            for (auto& a : Split(rot.attribute("y").value())) {
                float v;
                EXPECT_EQ(std::sscanf(a.c_str(), "%f", &v), 1) << a;
                info.turns.push_back(v * 3.14159265358979 / 180);
            }
        }
        // Reach loops over the turns, so an empty list would make the entry measure 0 by 0 and fit
        // anywhere; one turn of 0 stands for no rotation.
        if (info.turns.empty()) info.turns.push_back(0);
        // Stored once models and turns are settled, so an entry that depends on this one also gets
        // what this one inherited.
        if (auto n = e.attribute("name")) {
            features.insert("name");
            named[n.value()] = info;
        }
        check(info, Number(tr.attribute("x")), Number(tr.attribute("z")));
    }
    return features;
}

// The farthest an entry's models reach from the preset's origin, along x and z.
std::pair<double, double> Reach(Content& c, const EntryInfo& e, double x, double z) {
    double rx = 0, rz = 0;
    for (auto& id : e.models)
        for (double a : e.turns) {
            const ObjFile& m = c.Mesh(id);
            // Half sizes of the axis-aligned box around the turned model, with hi taken as the
            // half size on both sides of the origin. For hi.x = 2 and hi.z = 1, a turn of 90
            // degrees gives hx = 1 and hz = 2, and 45 degrees gives about 2.12 for both.
            double hx = std::fabs(std::cos(a)) * m.hi.x + std::fabs(std::sin(a)) * m.hi.z;
            double hz = std::fabs(std::sin(a)) * m.hi.x + std::fabs(std::cos(a)) * m.hi.z;
            // The far side counts whatever the sign of the offset: x = -3 with hx = 2 reaches 5.
            rx = std::max(rx, std::fabs(x) + hx);
            rz = std::max(rz, std::fabs(z) + hz);
        }
    return {rx, rz};
}

// directory_iterator promises no order, so the paths are sorted to keep runs comparable.
// Subfolders are not entered, and a missing folder throws.
std::vector<std::filesystem::path> XmlFiles(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> out;
    for (auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ".xml") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(VariantLists, EveryListExpandsToCatalogueModels) {
    Content c;
    EXPECT_GE(c.lists.size(), 5u);
    // Makes sure the data still exercises the "@" branch of Expand.
    bool refers = false;
    for (auto& [name, text] : c.lists) {
        SCOPED_TRACE(name);
        refers = refers || text.find('@') != std::string::npos;
        for (auto& id : c.Expand(text)) EXPECT_TRUE(c.models.count(id)) << id;
    }
    EXPECT_TRUE(refers) << "some list refers to another";
}

TEST(AreaPresets, SizesFrom1x1To4x3AndEveryEntryFitsItsArea) {
    Content c;
    auto files = XmlFiles(Resources() / "area_presets");
    EXPECT_GE(files.size(), 10u);
    std::set<std::string> features, sizes;
    for (auto& f : files) {
        SCOPED_TRACE(f.filename().string());
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(f.c_str()));
        int w = doc.child("Preset").attribute("width").as_int(0), h = doc.child("Preset").attribute("height").as_int(0);
        // Longer and shorter side are limited separately, so 4x3 and 3x4 both pass while 4x4
        // fails. A missing size reads as 0 and fails as well.
        EXPECT_TRUE(w >= 1 && h >= 1 && std::max(w, h) <= 4 && std::min(w, h) <= 3) << w << " x " << h;
        sizes.insert(std::to_string(w) + "x" + std::to_string(h));
        // Foliage may overhang the area's edge a little; nothing else does.
        const double slack = 1.0;
        auto more = WalkPreset(c, f, [&](const EntryInfo& e, double x, double z) {
            auto [rx, rz] = Reach(c, e, x, z);
            // Offsets count from the area's centre, so the limit is half the area's width: 5.2493
            // + 1 = 6.2493 for one cell, 20.9972 + 1 = 21.9972 for four.
            EXPECT_LE(rx, w * 5.2493 + slack) << e.models.front() << " reaches out of the area along x";
            EXPECT_LE(rz, h * 5.2493 + slack) << e.models.front() << " reaches out of the area along z";
        });
        features.insert(more.begin(), more.end());
    }
    EXPECT_TRUE(sizes.count("1x1") && sizes.count("4x3"));
    // These strings must match the ones WalkPreset inserts.
    for (auto f : {"@", "Translate", "Rotate list", "name", "depend", "inverse-depend", "probability"})
        EXPECT_TRUE(features.count(f)) << "no area preset uses " << f;
}

// The surface an entry that is always placed lays, as (half width along x,
// half depth along z, top) over all its models and turns; nullopt when the
// entry may be left out or places something else.
std::optional<std::array<double, 3>> AlwaysLaidSurface(Content& c, pugi::xml_node e) {
    // The mere presence of probability rules an entry out, even with a value of 1.
    if (e.attribute("probability") || e.attribute("inverse-depend") || !e.child("Model")) return std::nullopt;
    std::optional<std::array<double, 3>> least;
    pugi::xml_node t = e.child("Transform");
    // An entry moved sideways is rejected, so that its half sizes can be compared directly with
    // half the area.
    if (Number(t.child("Translate").attribute("x")) != 0 || Number(t.child("Translate").attribute("z")) != 0)
        return std::nullopt;
    std::vector<double> turns{0};
    if (auto rot = t.child("Rotate").attribute("y")) {
        turns.clear();
        for (auto& a : Split(rot.value())) turns.push_back(std::stod(a) * 3.14159265358979 / 180);
    }
    for (auto& id : c.Expand(e.child("Model").attribute("variants").value())) {
        // One candidate that isn't a surface rules out the whole entry, since drawing it would
        // leave the ground bare.
        if (!c.models.count(id) || c.models.at(id).type != "surface") return std::nullopt;
        const ObjFile& m = c.Mesh(id);
        // Lifted by its largest y, then moved by Translate y.
        const double top = 2 * m.hi.y + Number(t.child("Translate").attribute("y"));
        for (double a : turns) {
            // Turns count as either straight or crosswise, so a quarter turn swaps the sides
            // exactly, without the rounding that cos and sin would bring in.
            const bool across = std::fabs(std::sin(a)) > 0.5;
            std::array<double, 3> s{across ? m.hi.z : m.hi.x, across ? m.hi.x : m.hi.z, top};
            // Keeps the worst case: the smallest half sides and the highest top. Half sides of 10
            // and 5 with turns of 0 and 90 degrees guarantee just 5 by 5.
            if (!least) least = s;
            for (int k = 0; k < 2; ++k) (*least)[k] = std::min((*least)[k], s[k]);
            (*least)[2] = std::max((*least)[2], s[2]);
        }
    }
    return least;
}

// Every area preset lays ground under the whole of its area, whatever it
// draws, so no area shows the sky below the town.
TEST(AreaPresets, EachLaysGroundUnderItsWholeArea) {
    Content c;
    for (auto& f : XmlFiles(Resources() / "area_presets")) {
        SCOPED_TRACE(f.filename().string());
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(f.c_str()));
        pugi::xml_node preset = doc.child("Preset");
        const double w = preset.attribute("width").as_int(0) * 5.2493,
                     h = preset.attribute("height").as_int(0) * 5.2493;
        // One entry has to cover the area alone; the sizes of several are not added up. The
        // tolerance absorbs rounding, so a 1x1 area needs at least 5.2483 both ways.
        bool covered = false;
        for (pugi::xml_node e : preset.children())
            if (e.type() == pugi::node_element)
                if (auto s = AlwaysLaidSurface(c, e)) covered = covered || ((*s)[0] >= w - 1e-3 && (*s)[1] >= h - 1e-3);
        EXPECT_TRUE(covered) << "no surface that is always laid covers the " << w * 2 << " x " << h * 2 << " area";
    }
}

// The filler that ground.xml names is a preset that always lays a surface over
// its whole cell, lower than the other ground (tops at 0.1), so that it never
// shows through it where both lie.
TEST(GroundFiller, CoversACellBelowTheOtherGround) {
    Content c;
    pugi::xml_document ground;
    ASSERT_TRUE(ground.load_file((Resources() / "ground.xml").c_str()));
    // A node missing anywhere along this chain ends as an empty string, which the next assertion
    // catches.
    const std::string name = ground.child("Ground").child("Filler").attribute("preset").value();
    ASSERT_FALSE(name.empty());
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(DataPath(Resources(), name).c_str())) << name;
    std::optional<std::array<double, 3>> surface;
    // The first entry that qualifies is the one measured; later ones are not looked at.
    for (pugi::xml_node e : doc.child("Preset").children())
        if (e.type() == pugi::node_element && !surface) surface = AlwaysLaidSurface(c, e);
    ASSERT_TRUE(surface) << name << " lays no surface every time";
    EXPECT_GE((*surface)[0], 5.2493 - 1e-3);
    EXPECT_GE((*surface)[1], 5.2493 - 1e-3);
    EXPECT_LT((*surface)[2], 0.1 - 0.02);
    EXPECT_GT((*surface)[2], 0.0);
}

TEST(Roofs, EveryRoofNamesABuildingAndRoofPresetsThatFitOnIt) {
    Content c;
    auto presets = XmlFiles(Resources() / "roof_presets");
    EXPECT_GE(presets.size(), 4u);
    std::set<std::string> used;
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((Resources() / "roofs.xml").c_str()));
    for (pugi::xml_node r : doc.child("Roofs").children()) {
        if (r.type() != pugi::node_element) continue;
        std::string building = r.attribute("building").value();
        SCOPED_TRACE(building);
        // Must come before c.models[building], which would add an empty model for an unknown id.
        ASSERT_TRUE(c.models.count(building));
        EXPECT_EQ(c.models[building].type, "building");
        const ObjFile& mesh = c.Mesh(building);
        // The roof is the top of the walls, just under the parapet.
        double y = Number(r.attribute("y"));
        EXPECT_LE(y, mesh.hi.y);
        EXPECT_GE(y, mesh.hi.y - 1.0);
        for (auto& v : Split(r.attribute("variants").value())) {
            // In roofs.xml the variants are preset file names without extension, split directly
            // and not passed through Expand.
            auto file = Resources() / "roof_presets" / (v + ".xml");
            ASSERT_TRUE(std::filesystem::exists(file)) << v;
            used.insert(file.filename().string());
            WalkPreset(c, file, [&](const EntryInfo& e, double x, double z) {
                auto [rx, rz] = Reach(c, e, x, z);
                EXPECT_LE(rx, mesh.hi.x) << v << ": " << e.models.front() << " hangs over the roof's edge";
                EXPECT_LE(rz, mesh.hi.z) << v << ": " << e.models.front() << " hangs over the roof's edge";
            });
        }
    }
    // The converse check: a roof preset that no roof names fails here.
    for (auto& p : presets) EXPECT_TRUE(used.count(p.filename().string())) << p << " is on no roof";
}

TEST(DemoScene, ShowsEveryModelNearTheOrigin) {
    Content c;
    std::set<std::string> shown;
    WalkPreset(c, Resources() / "demo_scene.xml", [&](const EntryInfo& e, double x, double z) {
        // All candidates of an entry count as shown, not just the one a draw would pick.
        shown.insert(e.models.begin(), e.models.end());
        EXPECT_LE(std::hypot(x, z), 60.0) << e.models.front();
    });
    for (auto& [id, m] : c.models) EXPECT_TRUE(shown.count(id)) << id << " is not in the demo scene";
}

TEST(Settings, TheDefaultTownServesTheViewersAddress) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((RuntimeDir() / "server_settings.xml").c_str()));
    pugi::xml_node s = doc.child("Settings");
    EXPECT_STREQ(s.child("Net").child("IP").attribute("value").value(), "127.0.0.1");
    EXPECT_EQ(s.child("Net").child("Port").attribute("value").as_int(), 27000);
    // The default of -1 makes a missing attribute fail; with the usual default of 0 it would pass
    // for the expected value.
    EXPECT_EQ(s.child("Net").child("ShowClients").attribute("value").as_int(-1), 0);
    int pingMin = s.child("Net").child("Ping").attribute("min").as_int(),
        pingMax = s.child("Net").child("Ping").attribute("max").as_int();
    EXPECT_TRUE(pingMin >= 20 && pingMin <= pingMax && pingMax <= 60) << pingMin << " .. " << pingMax;
    EXPECT_EQ(s.child("Voln").child("Size").attribute("width").as_int(), 30);
    EXPECT_EQ(s.child("Voln").child("Size").attribute("height").as_int(), 30);
    EXPECT_EQ(s.child("Voln").child("ShowField").attribute("value").as_int(), 1);
    EXPECT_GE(s.child("Command").child("ObjectsLimit").attribute("value").as_int(), 3000);
    EXPECT_FLOAT_EQ(s.child("Probabilities").child("Hydrant").attribute("probability").as_float(), 0.3f);
    EXPECT_FLOAT_EQ(s.child("Probabilities").child("Roof").attribute("probability").as_float(), 0.5f);
}

}  // namespace
