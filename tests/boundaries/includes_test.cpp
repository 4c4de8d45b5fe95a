// Who may include what, held against every #include of the source tree: the game
// reaches the machine only through the game's own headers of platform/, platform/
// knows nothing of the game, the machine's private headers stay in the machine,
// the machine knows neither front end, and only the window front end includes the
// window system's headers. main.cpp, which joins the game and the window, is no
// game code.
//
// A file is judged by everything it reaches: what it includes, and what the
// tree's own headers that it includes include in turn, so that a header cannot
// carry a boundary's other side into every file that includes it. One table of
// rules; a failure names the file, the line of the include through which it
// reaches the other side, the headers between, and the boundary it crosses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

// A file or a folder ("platform/window/") of the tree, and why it is free of a rule.
struct Exception {
    const char* path;
    const char* why;
};

// The files that `files` names may make no include that `forbidden` names,
// unless an exception names them. A path names itself, a folder everything in it,
// "" every file of the tree.
struct Rule {
    const char* boundary;
    std::vector<std::string> files;
    std::vector<std::string> forbidden;
    std::vector<Exception> exceptions;
};

const std::vector<Rule>& rules()
{
    static const std::vector<Rule> table = {
        {"the game reaches the machine only through the game's own headers of platform/",
         {"gameplay/", "screens/"},
         {"platform/machine/", "platform/machine_view.h", "platform/driver_hooks.h", "platform/headless/",
          "platform/window/", "platform/runtime.h", "platform/display.h", "platform/keyboard_layout.h"},
         {}},
        {"platform/ knows nothing of the game", {"platform/"}, {"gameplay/", "screens/"}, {}},
        {"the machine's private headers stay in the machine: the others read it through machine_view.h and "
         "drive it through driver_hooks.h",
         {""},
         {"platform/machine/"},
         {{"platform/machine/", "the machine's own parts"},
          {"tests/screen/", "the machine's own tests of the screen's parts"},
          {"tests/runtime/file_errors_test.cpp", "tests the table of file_errors.h alone"},
          {"tests/runtime/fields_test.cpp", "tests the field readers of files_fields.h alone"},
          {"tests/fuzz/", "fuzzes the field readers of files_fields.h alone"}}},
        {"the machine knows no window",
         {"platform/"},
         {"platform/window/"},
         {{"platform/window/", "the window itself"}}},
        {"the machine knows no headless driver",
         {"platform/"},
         {"platform/headless/"},
         {{"platform/headless/", "the headless driver itself"}}},
        {"the window reads the machine and does not drive it", {"platform/window/"}, {"platform/driver_hooks.h"}, {}},
        {"only the window front end includes the window system's headers (GL, GLUT, GLEW, AL, X11)",
         {""},
         {"GL/", "GLUT/", "AL/", "X11/"},
         {{"platform/window/", "the window front end"},
          {"tests/window/x11/", "the real window's tests, which drive the X server themselves"}}},
    };
    return table;
}

bool names(const std::string& path_or_folder, const std::string& path)
{
    return path.rfind(path_or_folder, 0) == 0;
}

bool names_any(const std::vector<std::string>& paths, const std::string& path)
{
    for (const std::string& each : paths) {
        if (names(each, path)) {
            return true;
        }
    }
    return false;
}

// An #include as the tree holds it.
struct Include {
    int line = 0;
    std::string written;   // "<GL/glew.h>", "\"machine_fixture.h\""
    std::string name;      // from the top of the tree when it is a file of the tree
                           // ("tests/screen/machine_fixture.h"), else as written ("GL/glew.h")
    bool of_tree = false;  // a file of the tree, whose own includes it passes on
};

// Every source file of the tree, from the top of the tree, with its includes.
using IncludesOfFiles = std::map<std::string, std::vector<Include>>;

// What the line includes, with its delimiters; empty when it includes nothing.
std::string included_by(const std::string& line)
{
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') {
        return "";
    }
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) {
        return "";
    }
    at = line.find_first_not_of(" \t", at + 7);
    if (at == std::string::npos || (line[at] != '<' && line[at] != '"')) {
        return "";
    }
    const std::size_t end = line.find(line[at] == '<' ? '>' : '"', at + 1);
    return end == std::string::npos ? "" : line.substr(at, end - at + 1);
}

bool is_source(const fs::path& path)
{
    const std::string extension = path.extension().string();
    return extension == ".h" || extension == ".hpp" || extension == ".cpp" || extension == ".cc" ||
           extension == ".inc";
}

// The file of the tree that a name includes, as the compiler finds it: a quoted
// name beside the including file first, then any name from the top of the tree,
// which is the include path of every target. Empty when the tree has no such file
// (a system header, or one that the build generates).
std::string file_of_tree(const fs::path& tree, const fs::path& including, const std::string& written)
{
    const std::string name = written.substr(1, written.size() - 2);
    std::vector<fs::path> places;
    if (written.front() == '"') {
        places.push_back(including.parent_path() / name);
    }
    places.push_back(tree / name);
    for (const fs::path& place : places) {
        const fs::path found = place.lexically_normal();
        const std::string relative = found.lexically_relative(tree).generic_string();
        if (fs::is_regular_file(found) && !relative.empty() && relative.rfind("..", 0) != 0) {
            return relative;
        }
    }
    return "";
}

// Every include of every source file of the tree; the build trees (a folder that
// holds a CMakeCache.txt) and the hidden folders are no part of it.
IncludesOfFiles includes_of_tree(const fs::path& tree)
{
    IncludesOfFiles found;
    for (auto entry = fs::recursive_directory_iterator(tree); entry != fs::recursive_directory_iterator(); ++entry) {
        const fs::path& path = entry->path();
        if (entry->is_directory()) {
            if (path.filename().string().front() == '.' || fs::exists(path / "CMakeCache.txt")) {
                entry.disable_recursion_pending();
            }
            continue;
        }
        if (!entry->is_regular_file() || !is_source(path)) {
            continue;
        }
        std::vector<Include>& includes = found[path.lexically_relative(tree).generic_string()];
        std::ifstream stream(path);
        std::string line;
        for (int number = 1; std::getline(stream, line); ++number) {
            const std::string written = included_by(line);
            if (written.empty()) {
                continue;
            }
            const std::string of_tree = file_of_tree(tree, path, written);
            includes.push_back({number, written, of_tree.empty() ? written.substr(1, written.size() - 2) : of_tree,
                                !of_tree.empty()});
        }
    }
    return found;
}

// A file that reaches the other side of a boundary through one of its includes.
struct Crossing {
    std::string file;
    Include include;      // the file's own include that leads there
    std::string reached;  // the name on the other side
    std::string between;  // the tree's headers between, each with its line: "platform/platform.h:17"
    const Rule* rule = nullptr;
};

// Every name that the include reaches: itself, and, through each file of the
// tree on the way, what that file includes, each with the headers between. Each
// name once, by the first way found; a header that includes itself again ends
// the way there.
std::vector<std::pair<std::string, std::string>> reached_through(const IncludesOfFiles& tree, const Include& include)
{
    std::vector<std::pair<std::string, std::string>> reached;
    std::set<std::string> seen;
    // Depth first: an include still to follow, with the headers before it.
    std::vector<std::pair<const Include*, std::string>> pending = {{&include, ""}};
    while (!pending.empty()) {
        const auto [next, between] = pending.back();
        pending.pop_back();
        if (!seen.insert(next->name).second) {
            continue;
        }
        reached.emplace_back(next->name, between);
        const auto of_tree = tree.find(next->name);
        if (!next->of_tree || of_tree == tree.end()) {
            continue;
        }
        for (auto further = of_tree->second.rbegin(); further != of_tree->second.rend(); ++further) {
            const std::string step = next->name + ":" + std::to_string(further->line);
            pending.emplace_back(&*further, between.empty() ? step : between + ", " + step);
        }
    }
    return reached;
}

// Every crossing of the tree that a rule names, excepted or not: a file reaches
// a name on a rule's other side by an include of its own, or through headers of
// the tree. Each file, name and rule once, at the first include that leads there.
std::vector<Crossing> crossings_of_tree(const fs::path& tree)
{
    const IncludesOfFiles includes = includes_of_tree(tree);
    std::vector<Crossing> found;
    std::set<std::tuple<std::string, std::string, const Rule*>> reported;
    for (const auto& [file, own] : includes) {
        for (const Include& include : own) {
            for (const auto& [reached, between] : reached_through(includes, include)) {
                for (const Rule& rule : rules()) {
                    if (names_any(rule.files, file) && names_any(rule.forbidden, reached) &&
                        reported.emplace(file, reached, &rule).second) {
                        found.push_back({file, include, reached, between, &rule});
                    }
                }
            }
        }
    }
    return found;
}

bool excepted(const Rule& rule, const std::string& file)
{
    for (const Exception& exception : rule.exceptions) {
        if (names(exception.path, file)) {
            return true;
        }
    }
    return false;
}

// The crossings that no exception allows.
std::vector<Crossing> wrong_crossings(const fs::path& tree)
{
    std::vector<Crossing> wrong;
    for (const Crossing& crossing : crossings_of_tree(tree)) {
        if (!excepted(*crossing.rule, crossing.file)) {
            wrong.push_back(crossing);
        }
    }
    return wrong;
}

std::string described(const Crossing& crossing)
{
    std::string text =
        crossing.file + ":" + std::to_string(crossing.include.line) + ": #include " + crossing.include.written;
    if (!crossing.between.empty()) {
        text += " reaches " + crossing.reached + " (through " + crossing.between + ")";
    }
    return text + ": " + crossing.rule->boundary;
}

// The top of the source tree, as the walk names its files.
fs::path tree_top()
{
    return fs::canonical(test_support::source_path("."));
}

TEST(Includes, NoneCrossesABoundaryTheWrongWay)
{
    const fs::path tree = tree_top();
    for (const Crossing& crossing : wrong_crossings(tree)) {
        const std::string path = (tree / crossing.file).string();
        ADD_FAILURE_AT(path.c_str(), crossing.include.line) << described(crossing);
    }
}

// The table keeps up with the tree: a rule that binds no file any more, or an
// exception that no include needs any more, would let a boundary go unwatched.
TEST(Includes, EveryRuleBindsFilesAndEveryExceptionIsStillNeeded)
{
    const fs::path tree = tree_top();
    const IncludesOfFiles includes = includes_of_tree(tree);
    const std::vector<Crossing> crossings = crossings_of_tree(tree);
    ASSERT_FALSE(includes.empty()) << "no source file found in " << tree;
    for (const Rule& rule : rules()) {
        for (const std::string& files : rule.files) {
            bool bound = false;
            for (const auto& [file, own] : includes) {
                bound = bound || (names(files, file) && !own.empty());
            }
            EXPECT_TRUE(bound) << "no file of \"" << files << "\" includes anything: " << rule.boundary;
        }
        for (const Exception& exception : rule.exceptions) {
            bool needed = false;
            for (const Crossing& crossing : crossings) {
                needed = needed || (crossing.rule == &rule && names(exception.path, crossing.file));
            }
            EXPECT_TRUE(needed) << exception.path << " (" << exception.why
                                << ") is free of a rule that it keeps: " << rule.boundary;
        }
    }
}

// The rules held against small made-up trees: each breaks a boundary once, by an
// include of its own or through a header, or keeps to the rules where a careless
// reading would see a crossing. A case names the crossings it must show by the
// file, the name reached and the first words of the boundary.
struct Expected {
    const char* file;
    const char* reached;
    const char* boundary;
};

struct MadeUpTree {
    const char* what;
    std::vector<std::pair<const char*, const char*>> files;  // path, text
    std::vector<Expected> crossings;
};

// A tree of its own in the temporary folder, removed again at the end.
class TreeFolder {
public:
    explicit TreeFolder(const MadeUpTree& made_up)
        : top_(fs::temp_directory_path() / ("vorpex-made-up-tree-" + std::to_string(getpid())))
    {
        fs::remove_all(top_);
        for (const auto& [path, text] : made_up.files) {
            fs::create_directories((top_ / path).parent_path());
            test_support::write_file(top_ / path, text);
        }
        top_ = fs::canonical(top_);
    }
    ~TreeFolder() { fs::remove_all(top_); }
    TreeFolder(const TreeFolder&) = delete;
    TreeFolder& operator=(const TreeFolder&) = delete;
    const fs::path& top() const { return top_; }

private:
    fs::path top_;
};

TEST(Includes, MadeUpTreesThatBreakEachRuleGoRed)
{
    const std::vector<MadeUpTree> cases = {
        {"a game file that includes the window system's OpenGL",
         {{"gameplay/car.cpp", "#include <GL/gl.h>\n"}},
         {{"gameplay/car.cpp", "GL/gl.h", "only the window front end"}}},
        {"a game file that reaches OpenGL through a header of the game",
         {{"gameplay/car.cpp", "#include \"gameplay/gameplay.h\"\n"},
          {"gameplay/gameplay.h", "#pragma once\n#include <GL/gl.h>\n"}},
         {{"gameplay/car.cpp", "GL/gl.h", "only the window front end"},
          {"gameplay/gameplay.h", "GL/gl.h", "only the window front end"}}},
        {"the game's own header of platform/ that includes the driver's hooks",
         {{"gameplay/car.cpp", "#include \"platform/platform.h\"\n"},
          {"platform/platform.h", "#include \"platform/text.h\"\n#include \"platform/driver_hooks.h\"\n"},
          {"platform/text.h", ""},
          {"platform/driver_hooks.h", ""}},
         {{"gameplay/car.cpp", "platform/driver_hooks.h", "the game reaches the machine"}}},
        {"a reader of the machine that reaches its internals through machine_view.h",
         {{"tests/window/frame_test.cpp", "#include <gtest/gtest.h>\n\n#include \"platform/machine_view.h\"\n"},
          {"platform/machine_view.h", "#include \"platform/machine/screen.h\"\n"},
          {"platform/machine/screen.h", ""}},
         {{"platform/machine_view.h", "platform/machine/screen.h", "the machine's private headers"},
          {"tests/window/frame_test.cpp", "platform/machine/screen.h", "the machine's private headers"}}},
        {"the internals reached two headers down, the second found beside the first",
         {{"bench/screen/bench.cpp", "#include \"bench/support/playfield.h\"\n"},
          {"bench/support/playfield.h", "#include \"shapes.h\"\n"},
          {"bench/support/shapes.h", "#include \"platform/machine/internal.h\"\n"},
          {"platform/machine/internal.h", ""}},
         {{"bench/screen/bench.cpp", "platform/machine/internal.h", "the machine's private headers"},
          {"bench/support/playfield.h", "platform/machine/internal.h", "the machine's private headers"},
          {"bench/support/shapes.h", "platform/machine/internal.h", "the machine's private headers"}}},
        {"the machine that includes the game",
         {{"platform/machine/draw.cpp", "#include \"screens/screens.h\"\n"}, {"screens/screens.h", ""}},
         {{"platform/machine/draw.cpp", "screens/screens.h", "platform/ knows nothing of the game"}}},
        {"the machine that reaches the window and the headless driver",
         {{"platform/machine/frame.cpp", "#include \"platform/display.h\"\n"},
          {"platform/display.h",
           "#include \"platform/window/window.h\"\n#include \"platform/headless/headless.h\"\n"},
          {"platform/window/window.h", ""},
          {"platform/headless/headless.h", ""}},
         {{"platform/machine/frame.cpp", "platform/headless/headless.h", "the machine knows no headless driver"},
          {"platform/machine/frame.cpp", "platform/window/window.h", "the machine knows no window"},
          {"platform/display.h", "platform/headless/headless.h", "the machine knows no headless driver"},
          {"platform/display.h", "platform/window/window.h", "the machine knows no window"}}},
        {"the window that reaches the driver's hooks through a header beside it",
         {{"platform/window/window.cpp", "#include \"keyboard.h\"\n"},
          {"platform/window/keyboard.h", "#include \"platform/driver_hooks.h\"\n"},
          {"platform/driver_hooks.h", ""}},
         {{"platform/window/keyboard.h", "platform/driver_hooks.h", "the window reads the machine"},
          {"platform/window/window.cpp", "platform/driver_hooks.h", "the window reads the machine"}}},
        {"headers that include each other, the second one the machine's internals",
         {{"gameplay/car.cpp", "#include \"gameplay/a.h\"\n"},
          {"gameplay/a.h", "#include \"gameplay/b.h\"\n"},
          {"gameplay/b.h", "#include \"gameplay/a.h\"\n#include \"platform/machine/internal.h\"\n"},
          {"platform/machine/internal.h", ""}},
         {{"gameplay/a.h", "platform/machine/internal.h", "the game reaches the machine"},
          {"gameplay/a.h", "platform/machine/internal.h", "the machine's private headers"},
          {"gameplay/b.h", "platform/machine/internal.h", "the game reaches the machine"},
          {"gameplay/b.h", "platform/machine/internal.h", "the machine's private headers"},
          {"gameplay/car.cpp", "platform/machine/internal.h", "the game reaches the machine"},
          {"gameplay/car.cpp", "platform/machine/internal.h", "the machine's private headers"}}},
        {"the game through its own headers, the window with OpenGL, the machine with its internals",
         {{"gameplay/car.cpp", "#include \"platform/platform.h\"\n#include <cmath>\n"},
          {"platform/platform.h", "#include \"platform/text.h\"\n#include <string>\n"},
          {"platform/text.h", "#include \"platform/cp437_table.inc\"\n"},
          {"platform/window/window.cpp", "#include <GL/glew.h>\n#include \"platform/machine_view.h\"\n"},
          {"platform/machine_view.h", "#include \"platform/runtime.h\"\n"},
          {"platform/runtime.h", ""},
          {"platform/machine/draw.cpp", "#include \"platform/machine/internal.h\"\n"},
          {"platform/machine/internal.h", "#include \"platform/driver_hooks.h\"\n"},
          {"platform/driver_hooks.h", ""}},
         {}},
        {"a name that is no file of the tree, and one commented out",
         {{"gameplay/car.cpp", "#include \"platform/machine/gone.h\"\n// #include <GL/gl.h>\n"}},
         {{"gameplay/car.cpp", "platform/machine/gone.h", "the game reaches the machine"},
          {"gameplay/car.cpp", "platform/machine/gone.h", "the machine's private headers"}}},
    };
    for (const MadeUpTree& c : cases) {
        SCOPED_TRACE(c.what);
        const TreeFolder tree(c);
        std::vector<std::string> found;
        for (const Crossing& crossing : wrong_crossings(tree.top())) {
            found.push_back(crossing.file + " reaches " + crossing.reached + ": " + crossing.rule->boundary);
        }
        std::vector<std::string> expected;
        for (const Expected& crossing : c.crossings) {
            expected.push_back(std::string(crossing.file) + " reaches " + crossing.reached + ": " +
                               crossing.boundary);
        }
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(found.size(), expected.size()) << ::testing::PrintToString(found);
        for (std::size_t k = 0; k < found.size(); ++k) {
            EXPECT_EQ(found[k].substr(0, expected[k].size()), expected[k]) << ::testing::PrintToString(found);
        }
    }
}

// What a failure says: the include of the file's own, and the headers through
// which it reaches the other side, each with its line.
TEST(Includes, AFailureNamesTheIncludeAndTheHeadersBetween)
{
    const TreeFolder tree(
        {"",
         {{"screens/menu.cpp", "#include <cstdio>\n\n#include \"platform/arrays.h\"\n"},
          {"platform/arrays.h", "#pragma once\n#include \"platform/platform.h\"\n"},
          {"platform/platform.h", "#include \"platform/text.h\"\n\n#include \"platform/runtime.h\"\n"},
          {"platform/text.h", ""},
          {"platform/runtime.h", ""}},
         {}});
    const std::vector<Crossing> wrong = wrong_crossings(tree.top());
    ASSERT_EQ(wrong.size(), 1u);
    EXPECT_EQ(described(wrong[0]),
              "screens/menu.cpp:3: #include \"platform/arrays.h\" reaches platform/runtime.h (through "
              "platform/arrays.h:2, platform/platform.h:3): the game reaches the machine only through the game's own "
              "headers of platform/");
}

}  // namespace
