// The top-ten table: the rank rule, the name prompt, the file's bytes, the
// table screen, and the table file that is missing, short or cannot be written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gameplay/game_state.h"
#include "gameplay/gameplay.h"
#include "screens/screens.h"
#include "tests/screens/screens_support.h"
#include "tests/support/endless_read.h"
#include "tests/support/player.h"

namespace {

using namespace screens_test;
using headless::Key;
using namespace platform::literals;

// The table after a game: on the text screen of 40 columns that follows the
// 320x200 screen.
void table_on_text_screen()
{
    platform::set_screen_mode(platform::MODE_GRAPHICS);
    platform::set_screen_mode(platform::MODE_TEXT);
    show_top_ten();
}

std::string table_row_text(const Entry& entry)
{
    std::string row = entry.name;
    row.resize(29, ' ');
    return padded(row + entry.score_text + " ");
}

// The table screen as it shows entries whose names and scores fit their columns.
void expect_table_screen(const headless::Session& session, const std::vector<Entry>& entries)
{
    EXPECT_EQ(session.text_row(3), padded("         10 PARASTA KAAHARIA"));
    EXPECT_EQ(session.text_row(5), padded(" NIMI                         PISTEET"));
    for (int k = 1; k <= 10; ++k) {
        EXPECT_EQ(session.text_row(k + 6), table_row_text(entries[k - 1])) << "entry " << k;
        EXPECT_EQ(session.cell_attribute(k + 6, 30), 8) << "entry " << k;
    }
}

class TopTen : public ::testing::Test {
protected:
    fs::path table_path() const { return session.program_folder() / "SCORES.DAT"; }

    void start_table(float game_score, const std::string& table)
    {
        write_file(table_path(), table);
        start_table(game_score);
    }
    void start_table(float game_score)
    {
        score = game_score;
        session.start(table_on_text_screen);
        session.run_until_key_wait();
    }
    // Types the name and Enter at the prompt; the table then waits for Enter.
    void enter_name(std::string_view name)
    {
        session.type(name);
        session.tap(Key::enter);
        session.run_until_key_wait();
    }
    void close_table()
    {
        session.tap(Key::enter);
        session.run_until_key_wait();  // a table that did not take the Enter would wait again
        EXPECT_TRUE(session.ended());
    }

    headless::Session session;
};

struct RankCase {
    const char* label;
    std::vector<int> stored;
    float score;
    int rank;  // 0: no entry
};

TEST(TopTenTable, TakesTheFirstEntryWhoseScoreIsAtMostTheScore)
{
    const std::vector<int> descending = {500, 400, 300, 200, 100, 90, 80, 70, 60, 50};
    const RankCase cases[] = {
        {"every stored score above", descending, 10, 0},
        {"above every stored score", descending, 1000, 1},
        {"equal to the second", descending, 400, 2},
        {"between the second and the third", descending, 350, 3},
        {"equal to the last", descending, 50, 10},
        {"not in descending order", {10, 50, 40, 30, 20, 15, 14, 13, 12, 11}, 20, 1},
        {"equal scores: the first of them", {500, 400, 400, 400, 100, 90, 80, 70, 60, 50}, 400, 2},
        {"the menu's 0 and an entry of 0", {500, 400, 300, 0, 200, 100, 90, 80, 70, 60}, 0, 4},
        {"a negative entry", {5, 4, 3, 2, 1, 1, 1, 1, 1, -3}, 0, 10},
    };
    for (const RankCase& c : cases) {
        SCOPED_TRACE(c.label);
        headless::Session session;
        const fs::path path = session.program_folder() / "SCORES.DAT";
        std::vector<Entry> entries = numbered_entries(c.stored);
        write_file(path, table_bytes(entries));
        score = c.score;
        session.start(table_on_text_screen);
        session.run_until_key_wait();
        if (c.rank == 0) {
            expect_table_screen(session, entries);
            EXPECT_EQ(read_file(path), table_bytes(entries));
        } else {
            EXPECT_EQ(session.text_row(1), padded(congratulation() + " " + std::to_string(c.rank) + " "));
            EXPECT_EQ(trimmed_row(session, 2), "NIMESI:");
            session.type("UUSI");
            session.tap(Key::enter);
            session.run_until_key_wait();
            entries[static_cast<std::size_t>(c.rank - 1)] = {"UUSI", std::string(c.score < 0 ? "" : " ") +
                                                                         std::to_string(static_cast<int>(c.score))};
            EXPECT_EQ(read_file(path), table_bytes(entries));
            expect_table_screen(session, entries);
        }
        session.tap(Key::enter);
        session.run_until_key_wait();
        EXPECT_TRUE(session.ended());
        EXPECT_TRUE(session.reports().empty());
        EXPECT_EQ(folder_names(session.program_folder()), std::vector<std::string>{"SCORES.DAT"});
    }
}

TEST_F(TopTen, ThePromptStandsOnRowTwoAndTheNameFollowsItFromColumnEight)
{
    start_table(1000, table_bytes(numbered_entries({9, 8, 7, 6, 5, 4, 3, 2, 1, 0})));
    EXPECT_EQ(session.text_row(1), padded(congratulation() + " 1 "));
    EXPECT_EQ(session.text_row(2).substr(0, 7), "NIMESI:");
    EXPECT_EQ(session.cell_attribute(2, 1), 8);
    session.type("ab");
    session.run_until_key_wait();
    EXPECT_EQ(session.cell_char(2, 8), 'a');
    EXPECT_EQ(session.cell_char(2, 9), 'b');
    session.tap(Key::enter);
    session.run_until_key_wait();
    close_table();
}

TEST(TopTenTable, VumoInAnyCaseBecomesJarpButNotWithABlankBesideIt)
{
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"vumo", "JARP"},   {"VUMO", "JARP"},   {"Vumo", "JARP"},   {"vUmO", "JARP"},
        {" vumo", " vumo"}, {"vumo ", "vumo "}, {"vumox", "vumox"}, {"jarp", "jarp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        headless::Session session;
        const fs::path path = session.program_folder() / "SCORES.DAT";
        std::vector<Entry> entries = numbered_entries({9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
        write_file(path, table_bytes(entries));
        score = 100;
        session.start(table_on_text_screen);
        session.run_until_key_wait();
        session.type(c.typed);
        session.tap(Key::enter);
        session.run_until_key_wait();
        entries[0] = {c.stored, " 100"};
        EXPECT_EQ(read_file(path), table_bytes(entries));
        session.tap(Key::enter);
        session.run_until_end();
    }
}

TEST_F(TopTen, TheRewriteWritesTheNamesAsTypedAndTheScoresAsTheirTexts)
{
    // Entry 3 has an empty name; entry 4 a negative score.
    const std::string table = "ALPHA\r\n 900 \r\n"
                              "BETA\r\n 57 \r\n"
                              "\r\n 0 \r\n"
                              "DELTA\r\n-3 \r\n"
                              "E5\r\n 5 \r\nE6\r\n 4 \r\nE7\r\n 3 \r\nE8\r\n 2 \r\nE9\r\n 1 \r\nE10\r\n 1 \r\n";
    start_table(500, table);
    enter_name("  Anna K  ");
    const std::string rewritten = "ALPHA\r\n 900 \r\n"
                                  "  Anna K  \r\n 500 \r\n"
                                  "\r\n 0 \r\n"
                                  "DELTA\r\n-3 \r\n"
                                  "E5\r\n 5 \r\nE6\r\n 4 \r\nE7\r\n 3 \r\nE8\r\n 2 \r\nE9\r\n 1 \r\nE10\r\n 1 \r\n";
    EXPECT_EQ(read_file(table_path()), rewritten);
    // The blanks around the name are gone once it has been read back.
    EXPECT_EQ(trimmed_row(session, 8), "Anna K                        500");
    EXPECT_EQ(trimmed_row(session, 9), "                              0");
    EXPECT_EQ(trimmed_row(session, 10), "DELTA                        -3");
    close_table();
}

TEST(TopTenTable, ScoreLinesHaveTheExactBytesOfTheirNumberTexts)
{
    const struct {
        float score;
        std::string line;
    } cases[] = {
        {57, "\x20\x35\x37\x20\x0D\x0A"},
        {0, "\x20\x30\x20\x0D\x0A"},
        {-3, "\x2D\x33\x20\x0D\x0A"},
        {12345678, "\x20\x31\x2E\x32\x33\x34\x35\x36\x38\x45\x2B\x30\x37\x20\x0D\x0A"},
        {9999999, " 9999999 \r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.score);
        headless::Session session;
        const fs::path path = session.program_folder() / "SCORES.DAT";
        // Every stored score below the game's: entry 1 is replaced.
        write_file(path, table_bytes(numbered_entries({-9, -9, -9, -9, -9, -9, -9, -9, -9, -9})));
        score = c.score;
        session.start(table_on_text_screen);
        session.run_until_key_wait();
        session.tap(Key::enter);  // an empty name
        session.run_until_key_wait();
        const std::string bytes = read_file(path);
        EXPECT_EQ(bytes.substr(0, 2 + c.line.size()), "\r\n" + c.line);  // the empty name: 0D 0A alone
        session.tap(Key::enter);
        session.run_until_end();
    }
}

TEST(TopTenTable, ALargeScoreStandsBelowItsEntryAndReadsBackAsTheNearestSingle)
{
    const fs::path folder = fs::temp_directory_path() / ("vorpex-table-" + std::to_string(getpid()));
    fs::create_directories(folder);
    {
        headless::Options options;
        options.program_folder = folder;
        headless::Session session(options);
        std::vector<Entry> entries = numbered_entries({9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
        entries[1].name = "BETA";
        write_file(folder / "SCORES.DAT", table_bytes(entries));
        score = 12345678;
        session.start(table_on_text_screen);
        session.run_until_key_wait();
        session.tap(Key::enter);
        session.run_until_key_wait();
        // " 1.234568E+07 " does not fit from column 30: it starts row 8, where
        // entry 2's name is then printed over its first four characters.
        EXPECT_EQ(trimmed_row(session, 7), "");
        EXPECT_EQ(session.text_row(8), padded("BETA34568E+07" + std::string(16, ' ') + " 8 "));
        session.tap(Key::enter);
        session.run_until_end();
    }
    {
        headless::Options options;
        options.program_folder = folder;
        headless::Session session(options);
        Text name = "x";
        platform::open_file("SCORES.DAT", platform::FileMode::input, 1);
        platform::input_text_field(1, name);
        EXPECT_EQ(name, "");
        EXPECT_EQ(platform::input_number_field(1), 12345680.0f);
        platform::close_files();
        EXPECT_TRUE(session.reports().empty());
    }
    // Written again, the number gives the same line.
    {
        headless::Options options;
        options.program_folder = folder;
        headless::Session session(options);
        score = 12345680;
        session.start(table_on_text_screen);
        session.run_until_key_wait();
        session.tap(Key::enter);
        session.run_until_key_wait();
        EXPECT_EQ(read_file(folder / "SCORES.DAT").substr(0, 18), "\r\n 1.234568E+07 \r\n");
        session.tap(Key::enter);
        session.run_until_end();
    }
    fs::remove_all(folder);
}

TEST_F(TopTen, LongNamesArePrintedOverByTheirScoresAndRunOnToTheNextRow)
{
    const std::string name35 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789";
    const std::string name45 = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHI";
    std::vector<Entry> entries = numbered_entries({57, 8, 7, 6, 5, 4, 3, 2, 1, 1});
    entries[0].name = name35;
    entries[9].name = name45;
    start_table(-1, table_bytes(entries));
    EXPECT_EQ(session.text_row(7), padded(name35.substr(0, 29) + " 57 " + name35.substr(33)));
    EXPECT_EQ(session.text_row(16), name45.substr(0, 29) + " 1 " + name45.substr(32, 8));
    EXPECT_EQ(session.text_row(17), padded(name45.substr(40)));
    close_table();
}

TEST_F(TopTen, AMissingFileIsReportedThenMadeAnewWithTheNewEntryFirst)
{
    start_table(0);
    std::vector<int> expected = {53};
    expected.insert(expected.end(), 20, 52);
    EXPECT_EQ(report_numbers(session), expected);
    EXPECT_EQ(session.text_row(1), padded(congratulation() + " 1 "));
    enter_name("EKA");
    std::string made = "EKA\r\n 0 \r\n";
    for (int k = 2; k <= 10; ++k) {
        made += "\r\n 0 \r\n";
    }
    EXPECT_EQ(read_file(table_path()), made);
    EXPECT_EQ(report_numbers(session), expected);
    EXPECT_EQ(trimmed_row(session, 7), "EKA                           0");
    close_table();
}

TEST_F(TopTen, AShortFileReportsEachMissingFieldAndIsRewrittenWhole)
{
    start_table(100, table_bytes(numbered_entries({500, 400, 300})));
    EXPECT_EQ(report_numbers(session), std::vector<int>(14, 62));
    EXPECT_EQ(session.text_row(1), padded(congratulation() + " 4 "));
    enter_name("NELJA");
    std::vector<Entry> entries = numbered_entries({500, 400, 300});
    entries.push_back({"NELJA", " 100"});
    while (entries.size() < 10) {
        entries.push_back({"", " 0"});
    }
    EXPECT_EQ(read_file(table_path()), table_bytes(entries));
    close_table();
}

TEST_F(TopTen, LinesAfterTheTwentiethAreIgnoredAndARewriteLeavesTwenty)
{
    std::vector<Entry> entries = numbered_entries({12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1});
    start_table(100, table_bytes(entries));
    enter_name("UUSI");
    entries.resize(10);
    entries[0] = {"UUSI", " 100"};
    EXPECT_EQ(read_file(table_path()), table_bytes(entries));
    close_table();
    EXPECT_TRUE(session.reports().empty());
}

// A table linked to a device without end, opened from the menu: the first name
// keeps the longest text of zero bytes, and the score read after it finds no
// comma or line end and skips zero bytes, keeping none of them, until the
// window is closed. The program then ends with nothing written and nothing
// reported.
TEST(TopTenTable, ATableWithoutEndIsReadUntilTheWindowIsClosed)
{
    headless::Options options;
    options.timeout_seconds = 120;  // beyond the watch's own deadline
    headless::Session session(options);
    const fs::path path = session.program_folder() / "SCORES.DAT";
    fs::create_symlink("/dev/zero", path);
    session.start(run_game);
    session.run_until_key_wait();
    test_support::EndOnceRead watch(session, 64 << 20);
    session.tap(Key::digit_2);
    // A table that came to an end would wait for the player's name.
    session.run_until_key_wait();
    watch.finish();
    ASSERT_TRUE(watch.figures_readable()) << "no /proc/self/io or /proc/self/status to watch the read";
    EXPECT_TRUE(watch.reached()) << "the table's read did not go on for 64 MiB";
    EXPECT_LT(watch.memory_growth(), 16 << 20);
    EXPECT_TRUE(session.ended());
    EXPECT_EQ(session.exit_code(), 0);
    EXPECT_TRUE(session.reports().empty());
    EXPECT_EQ(fs::read_symlink(path), "/dev/zero");
    EXPECT_EQ(folder_names(session.program_folder()), std::vector<std::string>{"SCORES.DAT"});
}

TEST_F(TopTen, AWriteProtectedTableIsReportedAndKept)
{
    const std::string table = table_bytes(numbered_entries({9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    write_file(table_path(), table);
    const fs::perms mode = permissions_of(table_path());
    WriteProtection protection(table_path());
    if (!protection.held()) {
        GTEST_SKIP() << "no write protection on this file system";
    }
    start_table(100);
    enter_name("UUSI");
    // Refused at the open, before anything is written; then each write finds
    // no file open.
    std::vector<int> expected = {70};
    expected.insert(expected.end(), 20, 52);
    EXPECT_EQ(report_numbers(session), expected);
    EXPECT_EQ(read_file(table_path()), table);
    expect_table_screen(session, numbered_entries({9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(folder_names(session.program_folder()), std::vector<std::string>{"SCORES.DAT"});
    close_table();
    protection.release();
    EXPECT_EQ(permissions_of(table_path()), mode);
}

// A folder that takes no new file: the table in it, which the player may write
// but no file may replace, is written in place, as the old game wrote it; a table
// that would have to be made there is refused when it is opened for the rewrite,
// which comes once the player has typed the name, as in the old game.
TEST_F(TopTen, ATableInAFolderThatTakesNoNewFileIsWrittenInPlace)
{
    write_file(table_path(), table_bytes(numbered_entries({9, 8, 7, 6, 5, 4, 3, 2, 1, 0})));
    struct stat before{};
    ASSERT_EQ(stat(table_path().c_str(), &before), 0);
    WriteProtection protection(session.program_folder());
    if (!protection.held()) {
        GTEST_SKIP() << "no write protection on this file system";
    }
    start_table(100);
    enter_name("UUSI");
    EXPECT_TRUE(session.reports().empty());
    std::vector<Entry> entries = numbered_entries({9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
    entries[0] = {"UUSI", " 100"};
    EXPECT_EQ(read_file(table_path()), table_bytes(entries));
    expect_table_screen(session, entries);
    struct stat after{};
    ASSERT_EQ(stat(table_path().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);  // the same file, not one put in its place
    EXPECT_EQ(folder_names(session.program_folder()), std::vector<std::string>{"SCORES.DAT"});
    close_table();
}

TEST_F(TopTen, AMissingTableInAFolderThatTakesNoNewFileIsReportedAtTheOpen)
{
    WriteProtection protection(session.program_folder());
    if (!protection.held()) {
        GTEST_SKIP() << "no write protection on this file system";
    }
    start_table(100);
    enter_name("UUSI");
    // 53 and twenty 52 for the missing table read; then the rewrite is refused at
    // its open, and its twenty writes find no file open; the table shown is read
    // once more, still missing.
    std::vector<int> expected;
    for (const int opened : {53, 70, 53}) {
        expected.push_back(opened);
        expected.insert(expected.end(), 20, 52);
    }
    EXPECT_EQ(report_numbers(session), expected);
    EXPECT_TRUE(folder_names(session.program_folder()).empty());
    close_table();
}

TEST(TopTenTable, AFullDiskDuringTheRewriteLeavesTheOldTable)
{
    const struct {
        const char* label;
        rlim_t room;  // bytes that the disk takes of the new table
        int failed;   // writes that fail for want of room
    } cases[] = {
        {"full from the start", 0, 20},
        {"room for the first entry alone", 13, 18},  // "UUSI" CR LF, " 100 " CR LF
        {"room for all but the last byte", 121, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        headless::Session session;
        const fs::path path = session.program_folder() / "SCORES.DAT";
        const std::string table = table_bytes(numbered_entries({9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
        write_file(path, table);
        score = 100;
        session.start(table_on_text_screen);
        session.run_until_key_wait();
        {
            const FileSizeLimit disk(c.room);
            session.type("UUSI");
            session.tap(Key::enter);
            session.run_until_key_wait();
        }
        EXPECT_EQ(report_numbers(session), std::vector<int>(static_cast<std::size_t>(c.failed), 75));
        EXPECT_EQ(read_file(path), table);
        expect_table_screen(session, numbered_entries({9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
        EXPECT_EQ(folder_names(session.program_folder()), std::vector<std::string>{"SCORES.DAT"});
        session.tap(Key::enter);
        session.run_until_end();
    }
}

TEST_F(TopTen, EndingTheProgramAtAFailedWriteLeavesTheOldTable)
{
    const std::string table = table_bytes(numbered_entries({9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    write_file(table_path(), table);
    start_table(100);
    session.answer_reports(false);
    {
        const FileSizeLimit disk(13);
        session.type("UUSI");
        session.tap(Key::enter);
        session.run_until_end();
    }
    EXPECT_EQ(report_numbers(session), std::vector<int>{75});
    EXPECT_EQ(session.exit_code(), 0);
    EXPECT_EQ(read_file(table_path()), table);
    EXPECT_EQ(folder_names(session.program_folder()), std::vector<std::string>{"SCORES.DAT"});
}

// A table with a second name is written in place, its rewrite held until the
// close: a full disk is found there before anything is overwritten, reported
// once, and the old table stays whole whether the player goes on or ends.
TEST(TopTenTable, ATableWrittenInPlaceOnAFullDiskIsReportedOnceAndKeptWhole)
{
    for (const bool go_on : {true, false}) {
        SCOPED_TRACE(go_on ? "Yes at the report" : "No at the report");
        headless::Session session;
        session.answer_reports(go_on);
        const fs::path path = session.program_folder() / "SCORES.DAT";
        const std::string table = table_bytes(numbered_entries({9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
        write_file(path, table);
        ASSERT_EQ(link(path.c_str(), (session.program_folder() / "SCORES.LNK").c_str()), 0);
        score = 100;
        session.start(table_on_text_screen);
        session.run_until_key_wait();
        {
            const FileSizeLimit disk(13);
            session.type("UUSI");
            session.tap(Key::enter);
            if (go_on) {
                session.run_until_key_wait();
            } else {
                session.run_until_end();
            }
        }
        EXPECT_EQ(report_numbers(session), std::vector<int>{75});
        EXPECT_EQ(read_file(path), table);
        EXPECT_EQ(folder_names(session.program_folder()), (std::vector<std::string>{"SCORES.DAT", "SCORES.LNK"}));
        if (go_on) {
            expect_table_screen(session, numbered_entries({9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
            session.tap(Key::enter);
            session.run_until_end();
        }
        EXPECT_EQ(session.exit_code(), 0);
    }
}

// The table of a player who is not root, for whom the permission bits hold: the
// game code runs in a copy of this test program started as the user nobody (in
// the games group besides its own), in one folder per case that the test has
// laid out as root.

// Who owns the table: the player (nobody, group nogroup) or another user
// (root), with the group of either, the games group that the player is in, or
// root's group, which the player is not in.
enum class Owner { player, other, other_in_games, player_in_games, player_in_roots_group };
// Whose folder holds the table: the player's; another user's (root's), which the
// player may only read; or another user's that everyone may write, whose sticky
// bit keeps each file to its owner.
enum class Folder { players, others, others_sticky };
// What becomes of the rewrite: refused at the open, written in place (the same
// file), or written beside and put in the table's place (another file under its
// name). Either way the table keeps its owner, group and mode.
enum class Way { refused, in_place, beside };
struct PlayerCase {
    const char* label;
    Folder folder;
    Owner table_owner;
    mode_t table_mode;
    Way way;
};
const PlayerCase player_cases[] = {
    {"the player's own table, read-only", Folder::players, Owner::player, 0444, Way::refused},
    {"another user's table in the player's folder", Folder::players, Owner::other, 0644, Way::refused},
    {"the player's table in a folder of another user", Folder::others, Owner::player, 0644, Way::in_place},
    {"the player's own table, writable by the player alone", Folder::players, Owner::player, 0640, Way::beside},
    {"the player's own table in the games group, which the player is in besides", Folder::players,
     Owner::player_in_games, 0640, Way::beside},
    {"the player's own table in a group that the player is not in", Folder::players, Owner::player_in_roots_group,
     0640, Way::in_place},
    {"another user's table that the games group may write", Folder::players, Owner::other_in_games, 0664,
     Way::in_place},
    {"another user's set-group-ID table that the games group may write", Folder::players, Owner::other_in_games,
     02664, Way::in_place},
    {"another user's table that everyone may write, in a sticky folder", Folder::others_sticky, Owner::other, 0666,
     Way::in_place},
    {"the player's own table in a sticky folder of another user", Folder::others_sticky, Owner::player, 0644,
     Way::beside},
};
const char* const player_folders_variable = "VORPEX_PLAYER_FOLDERS";

std::vector<Entry> player_old_entries()
{
    return numbered_entries({9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
}

std::vector<Entry> player_new_entries()
{
    std::vector<Entry> entries = player_old_entries();
    entries[0] = {"UUSI", " 100"};
    return entries;
}

// The player's side, started by the test below; not run on its own.
TEST(TopTenAsPlayer, DISABLED_RewritesTheTableAsItsPermissionsAllow)
{
    const char* folders = std::getenv(player_folders_variable);
    if (folders == nullptr) {
        GTEST_SKIP() << "runs only as the player who is not root, started by "
                        "TopTenTable.APlayerWhoIsNotRootGetsWhatThePermissionsAllow";
    }
    ASSERT_NE(geteuid(), 0u);
    for (std::size_t i = 0; i < std::size(player_cases); ++i) {
        const PlayerCase& c = player_cases[i];
        SCOPED_TRACE(c.label);
        headless::Options options;
        options.program_folder = fs::path(folders) / std::to_string(i);
        headless::Session session(options);
        score = 100;
        session.start(table_on_text_screen);
        session.run_until_key_wait();
        session.type("UUSI");
        session.tap(Key::enter);
        session.run_until_key_wait();
        std::vector<int> expected;
        if (c.way == Way::refused) {
            expected.push_back(70);
            expected.insert(expected.end(), 20, 52);
        }
        EXPECT_EQ(report_numbers(session), expected);
        expect_table_screen(session, c.way == Way::refused ? player_old_entries() : player_new_entries());
        session.tap(Key::enter);
        session.run_until_end();
    }
}

TEST(TopTenTable, APlayerWhoIsNotRootGetsWhatThePermissionsAllow)
{
    if (const std::string why = test_support::why_no_player(); !why.empty()) {
        GTEST_SKIP() << "root lays out the player's tables and starts the player: " << why;
    }
    const test_support::Player player = test_support::find_player();
    const auto uid_of = [&](Owner owner) {
        const bool players =
            owner == Owner::player || owner == Owner::player_in_games || owner == Owner::player_in_roots_group;
        return players ? player.user : 0u;
    };
    const auto gid_of = [&](Owner owner) {
        switch (owner) {
        case Owner::player: return player.group;
        case Owner::other:
        case Owner::player_in_roots_group: return gid_t{0};
        default: return player.games_group;
        }
    };

    test_support::PlayerRun run;
    const fs::path& base = run.folder();
    const std::string table = table_bytes(player_old_entries());
    std::vector<ino_t> inodes_before;
    for (std::size_t i = 0; i < std::size(player_cases); ++i) {
        const PlayerCase& c = player_cases[i];
        const fs::path folder = base / std::to_string(i);
        fs::create_directory(folder);
        ASSERT_EQ(chmod(folder.c_str(), c.folder == Folder::others_sticky ? 01777 : 0755), 0);
        write_file(folder / "SCORES.DAT", table);
        // The owner first: a change of owner may take the set-group-ID bit away.
        ASSERT_EQ(chown((folder / "SCORES.DAT").c_str(), uid_of(c.table_owner), gid_of(c.table_owner)), 0);
        ASSERT_EQ(chmod((folder / "SCORES.DAT").c_str(), c.table_mode), 0);
        struct stat laid_out{};
        ASSERT_EQ(stat((folder / "SCORES.DAT").c_str(), &laid_out), 0);
        inodes_before.push_back(laid_out.st_ino);
        // A file that someone else left beside the table, which the player may not touch.
        write_file(folder / "SCORES.NEW", "foreign");
        ASSERT_EQ(chmod((folder / "SCORES.NEW").c_str(), 0444), 0);
        if (c.folder == Folder::players) {
            ASSERT_EQ(chown(folder.c_str(), player.user, player.group), 0);
        }
    }

    const test_support::PlayerOutcome outcome =
        run.run(player, "TopTenAsPlayer.*", {std::string(player_folders_variable) + "=" + base.string()});
    EXPECT_TRUE(outcome.passed_one_test()) << outcome.output;

    for (std::size_t i = 0; i < std::size(player_cases); ++i) {
        const PlayerCase& c = player_cases[i];
        SCOPED_TRACE(c.label);
        const fs::path folder = base / std::to_string(i);
        EXPECT_EQ(read_file(folder / "SCORES.DAT"),
                  c.way == Way::refused ? table : table_bytes(player_new_entries()));
        struct stat table_status{};
        ASSERT_EQ(stat((folder / "SCORES.DAT").c_str(), &table_status), 0);
        EXPECT_EQ(table_status.st_mode & 07777, c.table_mode);
        EXPECT_EQ(table_status.st_uid, uid_of(c.table_owner));
        EXPECT_EQ(table_status.st_gid, gid_of(c.table_owner));
        EXPECT_EQ(table_status.st_ino != inodes_before[i], c.way == Way::beside)
            << "another file in the table's place";
        EXPECT_EQ(read_file(folder / "SCORES.NEW"), "foreign");
        EXPECT_EQ(folder_names(folder), (std::vector<std::string>{"SCORES.DAT", "SCORES.NEW"}));
    }
}

// Names that would not read back as one field are written so that they do; the
// entries after them stay as they were.
TEST(TopTenTable, NamesTheFileCannotHoldAsTypedReadBackWithoutSplittingTheTable)
{
    const struct {
        const char* label;
        std::string typed;
        std::string line;   // the name's line in the file, without CR LF
        std::string shown;  // the name as read back
    } cases[] = {
        {"a comma, typed inside quotes", "\"A,B\"", "\"A,B\"", "A,B"},
        {"a comma and blanks", "\"  Matti, Liisa \"", "\"  Matti, Liisa \"", "  Matti, Liisa"},
        {"a double quote first after blanks", "  \"QUOTE", "\"  QUOTE\"", "  QUOTE"},
        {"the byte 26",
         "AB\x1A"
         "CD",
         "ABCD", "ABCD"},
        {"a double quote inside: kept", "AB\"C", "AB\"C", "AB\"C"},
        {"blanks around: kept as typed", " ANNA ", " ANNA ", "ANNA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        headless::Session session;
        const fs::path path = session.program_folder() / "SCORES.DAT";
        std::vector<Entry> entries = numbered_entries({9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
        write_file(path, table_bytes(entries));
        score = 100;
        // The table is shown twice: after the rewrite, and read once more.
        session.start([] {
            table_on_text_screen();
            score = -1;
            show_top_ten();
        });
        session.run_until_key_wait();
        session.type(c.typed);
        session.tap(Key::enter);
        session.run_until_key_wait();
        const std::string bytes = read_file(path);
        std::vector<Entry> written = entries;
        written[0] = {c.line, " 100"};
        EXPECT_EQ(bytes, table_bytes(written));
        std::vector<Entry> shown = entries;
        shown[0] = {c.shown, " 100"};
        // A shown name keeps the blanks inside quotes but the screen cuts none.
        for (int pass = 1; pass <= 2; ++pass) {
            SCOPED_TRACE(pass);
            std::string first = c.shown;
            first.resize(29, ' ');
            EXPECT_EQ(session.text_row(7), padded(first + " 100 "));
            for (int k = 2; k <= 10; ++k) {
                EXPECT_EQ(session.text_row(k + 6), table_row_text(entries[static_cast<std::size_t>(k - 1)]));
            }
            session.tap(Key::enter);
            if (pass == 1) {
                session.run_until_key_wait();
            }
        }
        session.run_until_end();
        EXPECT_TRUE(session.reports().empty());
        EXPECT_EQ(read_file(path), bytes);
    }
}

// check_score_file: the folder named in C:\VOXPATH.TXT, and its table.
class ScoreFileCheck : public ::testing::Test {
protected:
    ScoreFileCheck()
        : drive(fs::temp_directory_path() / ("vorpex-drive-" + std::to_string(getpid()))),
          game_folder(drive / "PELIT" / "VORPEX")
    {
        fs::create_directories(game_folder);
        write_file(drive / "VOXPATH.TXT", "C:\\PELIT\\VORPEX\r\n");
    }
    ~ScoreFileCheck() override { fs::remove_all(drive); }

    headless::Options options() const
    {
        headless::Options o;
        o.drive_root = drive;
        return o;
    }

    fs::path drive;
    fs::path game_folder;
};

TEST_F(ScoreFileCheck, ATableInTheNamedFolderIsLeftAndThatFolderIsMadeCurrent)
{
    const std::vector<Entry> entries = numbered_entries({9, 8, 7, 6, 5, 4, 3, 2, 1, 1});
    write_file(game_folder / "SCORES.DAT", table_bytes(entries));
    headless::Session session(options());
    score = -1;
    session.start([] {
        platform::set_screen_mode(platform::MODE_GRAPHICS);
        platform::set_screen_mode(platform::MODE_TEXT);
        check_score_file();
        show_top_ten();  // reads SCORES.DAT of the folder now current
    });
    session.run_until_key_wait();
    expect_table_screen(session, entries);
    EXPECT_TRUE(session.reports().empty());
    session.tap(Key::enter);
    session.run_until_end();
    EXPECT_TRUE(fs::exists(game_folder / "SCORES.DAT"));
}

TEST_F(ScoreFileCheck, AnEmptyTableIsReportedOnScreenDeletedAndTheProgramEnds)
{
    const struct {
        const char* label;
        std::string bytes;
    } cases[] = {{"empty", ""},
                 {"the byte 26 first", "\x1A"
                                       "NAME1\r\n 9 \r\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        write_file(game_folder / "SCORES.DAT", c.bytes);
        headless::Session session(options());
        session.start([] {
            platform::set_screen_mode(platform::MODE_GRAPHICS);
            check_score_file();
            platform::print_text("NOT ENDED", true);
        });
        session.run_until_end();
        EXPECT_EQ(session.exit_code(), 0);
        EXPECT_EQ(session.screen_mode(), platform::MODE_TEXT);
        EXPECT_EQ(session.text_row(1), padded(Text("EN LÖYDÄ -SCORES.DAT- TIEDOSTOA."_cp437)));
        EXPECT_EQ(session.cell_attribute(1, 1), 4);
        EXPECT_EQ(trimmed_row(session, 2), "");
        EXPECT_FALSE(fs::exists(game_folder / "SCORES.DAT"));
        EXPECT_TRUE(session.reports().empty());
    }
}

TEST_F(ScoreFileCheck, AMissingPathFileIsReported)
{
    fs::remove(drive / "VOXPATH.TXT");
    headless::Session session(options());
    session.answer_reports(false);
    session.start(check_score_file);
    session.run_until_end();
    ASSERT_FALSE(session.reports().empty());
    EXPECT_EQ(session.reports().front().number, 53);
}

}  // namespace
