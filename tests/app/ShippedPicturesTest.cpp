// Every picture and sound the program and the updater load ships with them: the names the code
// loads from the program folder (string literals) are files of the built program folder, and the
// bitmap and PNG resource ids the code loads are built into the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "controls/SkinImages.h"
#include "platform/Resource.h"

void RegisterUpdateImages();

namespace {

namespace fs = std::filesystem;

struct Use {
    std::string name;   // file name as the code writes it, or the resource id
    std::string where;  // source file and line
};

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The source with its comments blanked (line breaks kept, so line numbers stay right); string
// literals are left alone.
std::string StripComments(const std::string& src) {
    std::string out = src;
    enum { Code, Str, Chr, Line, Block } st = Code;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const char c = out[i], n = i + 1 < out.size() ? out[i + 1] : '\0';
        switch (st) {
        case Code:
            if (c == '"') st = Str;
            else if (c == '\'') st = Chr;
            else if (c == '/' && n == '/') st = Line, out[i] = ' ';
            else if (c == '/' && n == '*') st = Block, out[i] = ' ';
            break;
        case Str:
        case Chr:
            if (c == '\\') ++i;
            else if ((st == Str && c == '"') || (st == Chr && c == '\'')) st = Code;
            break;
        case Line:
            if (c == '\n') st = Code;
            else out[i] = ' ';
            break;
        case Block:
            if (c == '*' && n == '/') out[i] = ' ', out[i + 1] = ' ', ++i, st = Code;
            else if (c != '\n') out[i] = ' ';
            break;
        }
    }
    return out;
}

int LineOf(const std::string& text, std::size_t pos) {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(pos), '\n'));
}

std::vector<fs::path> Sources(const std::vector<std::string>& folders) {
    std::vector<fs::path> out;
    for (const auto& f : folders) {
        const fs::path root = fs::path(KVZ3_SOURCE_DIR) / f;
        if (!fs::exists(root)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            const auto ext = e.path().extension();
            if (e.is_regular_file() && (ext == ".cpp" || ext == ".h")) out.push_back(e.path());
        }
    }
    return out;
}

// Pictures the program writes into its folder (the account's scanned code picture and its
// re-encodings), so they are not shipped.
const std::set<std::string> kWrittenFiles = {"bdwc.bmp", "wx.bmp", "wx2.bmp"};

// Picture and sound file names in string literals.
std::vector<Use> FileNames(const std::vector<fs::path>& files) {
    static const std::regex lit(R"re("([^"\n]*\.(png|bmp|gif|jpg|jpeg|ico|cur|wav))")re", std::regex::icase);
    std::vector<Use> out;
    for (const auto& f : files) {
        const std::string src = StripComments(ReadFile(f));
        for (std::sregex_iterator it(src.begin(), src.end(), lit), end; it != end; ++it) {
            std::string name = (*it)[1].str();
            // Extensions alone, wildcards of file dialogs and web addresses name no shipped file.
            if (name.empty() || name[0] == '.' || name.find('*') != std::string::npos ||
                name.find("://") != std::string::npos)
                continue;
            // "%s\img\x.bmp": the part after the program folder.
            if (const auto p = name.rfind("%s"); p != std::string::npos) name = name.substr(p + 2);
            // Names made from numbers (screen pictures named by the time) and log lines name no
            // shipped file; nor do the files the program writes itself.
            if (name.find('%') != std::string::npos || name.find(' ') != std::string::npos ||
                kWrittenFiles.count(name))
                continue;
            for (char& c : name)
                if (c == '\\') c = '/';
            while (!name.empty() && name[0] == '/') name.erase(0, 1);
            out.push_back({name, fs::relative(f, KVZ3_SOURCE_DIR).string() + ":" +
                                     std::to_string(LineOf(src, static_cast<std::size_t>(it->position())))});
        }
    }
    return out;
}

// The text of a call's arguments, from the opening parenthesis at open to its match.
std::string ArgsAt(const std::string& src, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < src.size(); ++i) {
        if (src[i] == '(') ++depth;
        else if (src[i] == ')' && --depth == 0) return src.substr(open + 1, i - open - 1);
    }
    return {};
}

std::string FirstArg(const std::string& args) {
    int depth = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == '(' || args[i] == '[' || args[i] == '{') ++depth;
        else if (args[i] == ')' || args[i] == ']' || args[i] == '}') --depth;
        else if (args[i] == ',' && depth == 0) return args.substr(0, i);
    }
    return args;
}

// Numbers of an argument: literals, and named constants or tables of the same file.
std::vector<unsigned> IdsOf(const std::string& arg, const std::string& src) {
    std::vector<unsigned> ids;
    if (arg.find('"') != std::string::npos) return ids;  // a file path, not an id
    static const std::regex number(R"(\b(\d+)[uU]?\b)"), name(R"(\b(k[A-Z]\w*))");
    for (std::sregex_iterator it(arg.begin(), arg.end(), number), end; it != end; ++it)
        ids.push_back(static_cast<unsigned>(std::stoul((*it)[1].str())));
    for (std::sregex_iterator it(arg.begin(), arg.end(), name), end; it != end; ++it) {
        const std::regex def("\\b" + (*it)[1].str() + R"(\s*(\[[^\]]*\])?\s*=\s*\{?([^;}]*))");
        std::smatch m;
        if (!std::regex_search(src, m, def)) continue;
        const std::string values = m[2].str();
        for (std::sregex_iterator v(values.begin(), values.end(), number), end; v != end; ++v)
            ids.push_back(static_cast<unsigned>(std::stoul((*v)[1].str())));
    }
    // Small numbers are state counts or indexes, never the ids of these resources.
    std::erase_if(ids, [](unsigned id) { return id < 100; });
    return ids;
}

// Bitmap and PNG resource ids handed to the loading calls.
std::map<std::pair<platform::ResType, unsigned>, std::string> ResourceIds(const std::vector<fs::path>& files) {
    static const std::regex call(R"(\b(LoadBitmap|SetBmp|SetImage|LoadPngFromResource|LoadPng)\s*\()");
    std::map<std::pair<platform::ResType, unsigned>, std::string> out;
    for (const auto& f : files) {
        const std::string src = StripComments(ReadFile(f));
        for (std::sregex_iterator it(src.begin(), src.end(), call), end; it != end; ++it) {
            const std::string fn = (*it)[1].str();
            const std::size_t open = static_cast<std::size_t>(it->position() + it->length() - 1);
            const std::string args = ArgsAt(src, open);
            // A declaration or definition of the call itself carries types, not ids.
            if (args.find("UINT ") != std::string::npos || args.find("LPCWSTR") != std::string::npos) continue;
            // A file path held in a string names no resource.
            if (FirstArg(args).find("GetString()") != std::string::npos) continue;
            // A picture handed over from a nested loading call is counted at that call.
            if (FirstArg(args).find("LoadPng(") != std::string::npos) continue;
            platform::ResType type = platform::ResType::Bitmap;
            if (fn == "LoadPngFromResource" || fn == "LoadPng" || (fn == "SetImage" && args.find("\"png\"") != std::string::npos))
                type = platform::ResType::Png;
            for (unsigned id : IdsOf(FirstArg(args), src))
                out.emplace(std::make_pair(type, id), fs::relative(f, KVZ3_SOURCE_DIR).string() + ":" +
                                                           std::to_string(LineOf(src, open)));
        }
    }
    return out;
}

fs::path ProgramDir() { return fs::canonical("/proc/self/exe").parent_path(); }

// Where a name the code loads is looked for: as written under the program folder, under img/
// and its skin folders, under sound/ and cursor/. A name found only in one skin folder must be
// in both.
std::string MissingFile(const std::string& name) {
    const fs::path dir = ProgramDir();
    for (const char* base : {"", "img/", "sound/", "cursor/"})
        if (fs::is_regular_file(dir / (base + name))) return {};
    const bool black = fs::is_regular_file(dir / ("img/black/" + name));
    const bool white = fs::is_regular_file(dir / ("img/white/" + name));
    if (black && white) return {};
    if (black) return "img/white/" + name;
    if (white) return "img/black/" + name;
    return name;
}

const char* TypeName(platform::ResType t) { return t == platform::ResType::Png ? "PNG" : "BITMAP"; }

TEST(ShippedPictures, EveryNamedPictureAndSoundIsInTheProgramFolder) {
    for (const char* program : {"stock", "update"}) {
        const auto uses = FileNames(Sources({program, "platform", "outside", "lang"}));
        // The main program names many pictures; the updater's are all built in (resources).
        if (std::string(program) == "stock") {
            ASSERT_FALSE(uses.empty());
        }
        std::set<std::string> reported;
        for (const Use& u : uses) {
            const std::string missing = MissingFile(u.name);
            if (!missing.empty() && reported.insert(missing).second)
                ADD_FAILURE() << missing << " (loaded at " << u.where << ") is not in " << ProgramDir().string();
        }
    }
}

TEST(ShippedPictures, EveryResourcePictureIsBuiltIn) {
    // The main program's pictures first, then the updater's on top (the updater has its own set).
    RegisterSkinImages();
    const auto stock = ResourceIds(Sources({"stock", "outside"}));
    ASSERT_FALSE(stock.empty());
    for (const auto& [key, where] : stock)
        EXPECT_TRUE(platform::Resource::Exists(key.first, key.second))
            << TypeName(key.first) << " " << key.second << " (loaded at " << where << ") is not built in";
    RegisterUpdateImages();
    for (const auto& [key, where] : ResourceIds(Sources({"update"})))
        EXPECT_TRUE(platform::Resource::Exists(key.first, key.second))
            << TypeName(key.first) << " " << key.second << " (loaded at " << where << ") is not built in";
}

// The scanner itself: the forms the code uses to name pictures are all found.
TEST(ShippedPictures, ScannerFindsTheFormsTheCodeUses) {
    const std::string src = StripComments(
        "const UINT kFlags[4] = {261, 260, 259, 139};\n"
        "// LoadBitmap(999) in a comment\n"
        "void f() { m.LoadBitmap(kFlags[i]); b.SetImage(white ? 640u : 645u, 3, 1, u\"png\");\n"
        "  c.SetImage(m_dir + u\"x.png\", 3, 1); d.SetBmp(117); e.LoadBitmap(id); }\n");
    EXPECT_EQ(src.find("999"), std::string::npos);
    std::vector<unsigned> flags = IdsOf("kFlags[i]", src);
    EXPECT_EQ(flags, (std::vector<unsigned>{261, 260, 259, 139}));
    EXPECT_EQ(IdsOf("white ? 640u : 645u", src), (std::vector<unsigned>{640, 645}));
    EXPECT_TRUE(IdsOf("m_dir + u\"x.png\"", src).empty());
    EXPECT_TRUE(IdsOf("id", src).empty());
}

}  // namespace
