// The top-ten table with a first name as long as the old machine's longest text,
// or one byte shorter, played from the menu: the name reads as one field, so the
// player is offered the place of the entry at 0, and the rewrite gives every
// other entry back byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameplay/gameplay.h"
#include "tests/screens/screens_support.h"

namespace {

using namespace screens_test;
using headless::Key;

constexpr std::size_t longest = 32767;

// A name of `length` bytes that reads back as typed: letters, blanks inside,
// code page 437 letters, and a letter last.
std::string long_name(std::size_t length)
{
    const std::string pattern = "JARP \x8e\x84\x99 x";
    std::string name;
    for (std::size_t k = 0; k + 1 < length; ++k) {
        name += pattern[k % pattern.size()];
    }
    return name + 'Z';
}

TEST(TopTenTable, AFirstNameOfTheLongestTextKeepsTheTableWhole)
{
    const struct {
        const char* label;
        std::string name_line;  // as the file holds it
        int rank;               // the entry at 0
    } cases[] = {
        {"32,766 bytes", long_name(longest - 1), 10},
        {"32,767 bytes", long_name(longest), 4},
        {"32,767 bytes with a comma, between double quotes", '"' + long_name(longest - 1) + ",\"", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        headless::Options options;
        options.timeout_seconds = 120;  // the long name is printed on the table screen
        headless::Session session(options);
        const fs::path path = session.program_folder() / "SCORES.DAT";
        std::vector<int> scores = {100, 90, 80, 70, 60, 50, 40, 30, 20, 10};
        scores[static_cast<std::size_t>(c.rank - 1)] = 0;
        std::vector<Entry> entries = numbered_entries(scores);
        entries[0].name = c.name_line;
        write_file(path, table_bytes(entries));

        session.start(run_game);
        session.run_until_key_wait();
        session.tap(Key::digit_2);  // the table from the menu, with a score of 0
        session.run_until_key_wait();
        const std::string offer = congratulation() + " " + std::to_string(c.rank) + " ";
        EXPECT_EQ(session.graphics_text(1, 1, static_cast<int>(offer.size())), offer);

        session.type("UUSI");
        session.tap(Key::enter);
        session.run_until_key_wait();
        entries[static_cast<std::size_t>(c.rank - 1)] = {"UUSI", " 0"};
        const std::string written = read_file(path);
        const std::string expected = table_bytes(entries);
        EXPECT_EQ(written.size(), expected.size());
        EXPECT_TRUE(written == expected);

        session.tap(Key::enter);
        session.run_until_key_wait();
        EXPECT_FALSE(session.ended());
        EXPECT_EQ(session.graphics_text(9, 15, 3), "PEX");  // the menu again
        EXPECT_TRUE(session.reports().empty());
    }
}

}  // namespace
