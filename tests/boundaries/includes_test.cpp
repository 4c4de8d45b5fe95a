// Who may include what, held against every #include of the source tree: the game
// reaches the machine only through the game's own headers of platform/, platform/
// knows nothing of the game, the machine's private headers stay in the machine,
// the machine knows neither front end, and only the window front end includes the
// window system's headers. main.cpp, which joins the game and the window, is no
// game code.
//
// One table of rules; a failure names the file, the line and the include that
// crosses the boundary, and the boundary it crosses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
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
    std::string file;  // the including file, from the top of the tree
    int line = 0;
    std::string written;  // "<GL/glew.h>", "\"machine_fixture.h\""
    std::string name;     // from the top of the tree when it is a file of the tree
                          // ("tests/screen/machine_fixture.h"), else as written ("GL/glew.h")
};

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

// Every include of every source file of the tree; the build trees (a folder that
// holds a CMakeCache.txt) and the hidden folders are no part of it.
std::vector<Include> includes_of_tree(const fs::path& tree)
{
    std::vector<Include> found;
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
        const std::string file = path.lexically_relative(tree).generic_string();
        std::ifstream stream(path);
        std::string line;
        for (int number = 1; std::getline(stream, line); ++number) {
            const std::string written = included_by(line);
            if (written.empty()) {
                continue;
            }
            std::string name = written.substr(1, written.size() - 2);
            if (written.front() == '"') {
                // A name beside the including file, as the compiler looks first.
                const fs::path beside = (path.parent_path() / name).lexically_normal();
                const std::string relative = beside.lexically_relative(tree).generic_string();
                if (fs::is_regular_file(beside) && relative.rfind("..", 0) != 0) {
                    name = relative;
                }
            }
            found.push_back({file, number, written, name});
        }
    }
    return found;
}

bool breaks(const Rule& rule, const Include& include)
{
    return names_any(rule.files, include.file) && names_any(rule.forbidden, include.name);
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

// The top of the source tree, as the walk names its files.
fs::path tree_top()
{
    return fs::canonical(test_support::source_path("."));
}

TEST(Includes, NoneCrossesABoundaryTheWrongWay)
{
    const fs::path tree = tree_top();
    const std::vector<Include> includes = includes_of_tree(tree);
    for (const Include& include : includes) {
        for (const Rule& rule : rules()) {
            if (breaks(rule, include) && !excepted(rule, include.file)) {
                const std::string path = (tree / include.file).string();
                ADD_FAILURE_AT(path.c_str(), include.line) << include.file << ":" << include.line << ": #include "
                                                           << include.written << ": " << rule.boundary;
            }
        }
    }
}

// The table keeps up with the tree: a rule that binds no file any more, or an
// exception that no include needs any more, would let a boundary go unwatched.
TEST(Includes, EveryRuleBindsFilesAndEveryExceptionIsStillNeeded)
{
    const fs::path tree = tree_top();
    const std::vector<Include> includes = includes_of_tree(tree);
    ASSERT_FALSE(includes.empty()) << "no include found in " << tree;
    for (const Rule& rule : rules()) {
        for (const std::string& files : rule.files) {
            bool bound = false;
            for (const Include& include : includes) {
                bound = bound || names(files, include.file);
            }
            EXPECT_TRUE(bound) << "no file of \"" << files << "\" includes anything: " << rule.boundary;
        }
        for (const Exception& exception : rule.exceptions) {
            bool needed = false;
            for (const Include& include : includes) {
                needed = needed || (names(exception.path, include.file) && breaks(rule, include));
            }
            EXPECT_TRUE(needed) << exception.path << " (" << exception.why
                                << ") is free of a rule that it keeps: " << rule.boundary;
        }
    }
}

}  // namespace
