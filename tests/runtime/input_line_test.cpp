// Line input's editing rules, typed into a game waiting at its prompt.
#include "tests/runtime/routines.h"
#include "tests/runtime/runtime_fixture.h"

#include <memory>

#include "platform/display.h"
#include "platform/machine_view.h"

namespace {

using namespace runtime_test;

// Runs read_a_line with `keys` typed (each a key-queue entry) and gives the line.
struct Typed {
    Text value;
    Text row;  // the text screen's row 1 after the input
};

Typed type_line(const std::vector<Text>& keys)
{
    routines::typed_line = "unchanged";
    routines::marks.clear();
    Session session;
    session.start(routines::read_a_line);
    session.run_until_key_wait();
    std::vector<Text> and_enter = keys;
    and_enter.emplace_back("\r");
    for (const Text& key : and_enter) {
        if (platform::view::keys_waiting() == 15) {
            session.run_until_key_wait();  // the queue is full: let the game take them
        }
        session.key_down(30, key);
        session.key_up(30);
    }
    session.run_until_end();
    return {routines::typed_line, session.text_row(1)};
}

std::vector<Text> keys_of(const Text& text)
{
    std::vector<Text> keys;
    for (const char byte : text) {
        keys.emplace_back(1, byte);
    }
    return keys;
}

// The bottom frame row of a text cell, 1-based, in the frame's pixel words: where
// the display shows line input's cursor, on either screen.
std::uint32_t underline_of(const platform::display::Frame& frame, int row, int column)
{
    return frame.pixel[(16 * row - 1) * platform::display::frame_width + 16 * (column - 1)];
}

constexpr std::uint32_t black = 0xFF000000;

std::string trimmed(const Text& row)
{
    return row.substr(0, row.find_last_not_of(' ') + 1);
}

TEST(InputLine, EditingRules)
{
    struct Case {
        const char* name;
        std::vector<Text> keys;
        Text value;
        Text shown;  // row 1 after the prompt, trailing blanks cut
    };
    const Case cases[] = {
        {"plain", keys_of("abc"), "abc", "abc"},
        {"blanks are kept", keys_of(" a b "), " a b ", " a b"},
        {"nothing typed", {}, "", ""},
        {"backspace", keys_of("abx\bc"), "abc", "abc"},
        {"backspace on an empty line", keys_of("\b\ba"), "a", "a"},
        {"backspace everything", keys_of("ab\b\b"), "", ""},
        {"tab to the next multiple of eight", keys_of("ab\tc"), "ab      c", "ab      c"},
        {"tab at a multiple of eight", keys_of("\t|"), "        |", "        |"},
        {"a comma outside quotes is refused", keys_of("a,b"), "ab", "ab"},
        {"a quote first takes commas", keys_of("\"a,b\"c"), "a,b", "\"a,b\""},
        {"an open quote", keys_of("\"a,b"), "a,b", "\"a,b"},
        {"a quote elsewhere is a character", keys_of("a\"b,c\""), "a\"bc\"", "a\"bc\""},
        {"code 7 is printed, not added", keys_of("a\ab"), "ab", "ab"},
        {"ignored codes",
         keys_of("a\n\v\f\x1c\x1d\x1e\x1f"
                 "b"),
         "ab", "ab"},
        {"two-byte keys are ignored", {"a", Text{'\0', 72}, Text{'\0', 75}, "b"}, "ab", "ab"},
        {"other codes are characters", keys_of("a\x1b\x01\x8e"), "a\x1b\x01\x8e", "a\x1b\x01\x8e"},
    };
    for (const Case& c : cases) {
        const Typed typed = type_line(c.keys);
        EXPECT_EQ(hex(typed.value), hex(c.value)) << c.name;
        EXPECT_EQ(hex(trimmed(typed.row)), hex(trimmed("NIMESI:" + c.shown))) << c.name;
    }
}

TEST(InputLine, HoldsAt255Characters)
{
    const Typed typed = type_line(keys_of(std::string(300, 'x')));
    EXPECT_EQ(typed.value, std::string(255, 'x'));
    const Typed with_tab = type_line(keys_of(std::string(250, 'x') + "\t" + "y"));
    EXPECT_EQ(with_tab.value, std::string(250, 'x') + "     ");
}

TEST(InputLine, TakesAKeyEveryTenMillisecondsAndShowsItsCursorWhileWaiting)
{
    routines::marks.clear();
    Session session;
    session.start(routines::read_a_line);
    auto frame = std::make_unique<platform::display::Frame>();
    const std::uint32_t grey = 0xFFAAAAAA;  // text colour 7: 170, 170, 170, 255
    session.run_until_key_wait();
    // After "NIMESI:", at row 1, column 8, in the text colour 7.
    platform::display::build_frame(*frame, true);
    EXPECT_EQ(underline_of(*frame, 1, 8), grey);
    EXPECT_EQ(underline_of(*frame, 1, 9), black);
    session.type("abc\r");
    session.run_until_end();
    EXPECT_EQ(routines::typed_line, "abc");
    EXPECT_EQ(session.elapsed_ms(), 40);
    // The line end: column 1 of the next row, where no cursor shows any more.
    const auto cursor = platform::view::text_cursor();
    EXPECT_EQ(cursor.row, 2);
    EXPECT_EQ(cursor.column, 1);
    platform::display::build_frame(*frame, true);
    EXPECT_EQ(underline_of(*frame, 2, 1), black);
    EXPECT_EQ(routines::marks, (std::vector<int>{1}));
}

// The name prompt of the top-ten table also runs on the 320x200 screen: the
// display shows the cursor there too, at the insertion point.
TEST(InputLine, ShowsItsCursorOnTheGraphicsScreenAtTheInsertionPoint)
{
    Session session;
    Text line;
    session.start([&line] {
        platform::set_screen_mode(platform::MODE_GRAPHICS);
        platform::print_text("NIMESI:", false);
        platform::input_line(line, true);
    });
    auto frame = std::make_unique<platform::display::Frame>();
    const std::uint32_t white = 0xFFFFFFFF;  // text colour 15: 255, 255, 255, 255

    session.run_until_key_wait();
    platform::display::build_frame(*frame, true);
    EXPECT_EQ(underline_of(*frame, 1, 8), white);
    EXPECT_EQ(underline_of(*frame, 1, 9), black);

    // 33 characters fill the row to column 40: the next one goes to row 2.
    session.type(std::string(33, 'x'));
    session.run_until_key_wait();
    platform::display::build_frame(*frame, true);
    EXPECT_EQ(underline_of(*frame, 2, 1), white);
    EXPECT_EQ(underline_of(*frame, 1, 40), black);
    EXPECT_EQ(session.pixel(0, 15), 0);  // drawn by the display, not into the screen

    session.type("\r");
    session.run_until_end();
    platform::display::build_frame(*frame, true);
    EXPECT_EQ(underline_of(*frame, 2, 1), black);
    EXPECT_EQ(line, std::string(33, 'x'));
}

TEST(InputLine, WithoutTheLineEndTheCursorStaysAfterTheLine)
{
    Session session;
    Text line;
    session.start([&line] { platform::input_line(line, false); });
    session.type("ab\r");
    session.run_until_end();
    EXPECT_EQ(line, "ab");
    const auto cursor = platform::view::text_cursor();
    EXPECT_EQ(cursor.row, 1);
    EXPECT_EQ(cursor.column, 3);
}

TEST(InputLine, ARequestToEndReturnsAtOnceAndTheProgramEnds)
{
    routines::typed_line = "unchanged";
    routines::marks.clear();
    Session session;
    session.start(routines::read_a_line);
    session.run_until_key_wait();
    session.type("ab");
    session.request_end();
    session.run_until_end();
    EXPECT_EQ(routines::typed_line, "unchanged");
    EXPECT_TRUE(routines::marks.empty());
}

TEST(InputLine, TypedTextLongerThanTheKeyQueue)
{
    Session session;
    session.start(routines::read_a_line);
    session.run_until_key_wait();
    session.type("Kaahari Jarp: \"the fastest, and the best\"\r");
    session.run_until_end();
    EXPECT_EQ(routines::typed_line, "Kaahari Jarp: \"the fastest and the best\"");
}

}  // namespace
