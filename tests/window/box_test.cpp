// The boxes of the error report: their layout, their picture, their answers.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "platform/machine_view.h"
#include "platform/platform.h"
#include "platform/steps.h"
#include "platform/window/box.h"
#include "platform/window/presentation.h"

namespace platform::window {
namespace {

const Box report_box{"Unhandled Error #9", {"Line:12", "Subscript out of range", "Continue?"}, true};
const Box critical_box{"Critical Error", {"Division by zero"}, false};

TEST(Box, SplitsItsTextAtEveryKindOfLineBreak)
{
    EXPECT_EQ(split_lines("Line:5\r\nOverflow\r\nContinue?"), (std::vector<Text>{"Line:5", "Overflow", "Continue?"}));
    EXPECT_EQ(split_lines("a\nb\rc"), (std::vector<Text>{"a", "b", "c"}));
    EXPECT_EQ(split_lines("one"), (std::vector<Text>{"one"}));
    EXPECT_EQ(split_lines("a\n\nb"), (std::vector<Text>{"a", "", "b"}));
}

TEST(Box, LiesCentredInsideThePictureWithItsButtonsInside)
{
    for (const Box* box : {&report_box, &critical_box}) {
        const BoxLayout layout = layout_box(*box);
        EXPECT_EQ(layout.button_count, box->yes_no ? 2 : 1);
        EXPECT_NEAR(layout.outline.x * 2 + layout.outline.width, display::frame_width, 1);
        EXPECT_NEAR(layout.outline.y * 2 + layout.outline.height, display::frame_height, 1);
        for (int i = 0; i < layout.button_count; ++i) {
            const Rect& button = layout.buttons[i];
            EXPECT_TRUE(layout.outline.contains(button.x, button.y));
            EXPECT_TRUE(layout.outline.contains(button.x + button.width - 1, button.y + button.height - 1));
            EXPECT_GE(button.y, layout.text_y + static_cast<int>(box->lines.size()) * glyph_height);
        }
    }
}

TEST(Box, DrawsItsCaptionAndTextInTheMachinesFont)
{
    auto frame = std::make_unique<display::Frame>();
    for (auto& pixel : frame->pixel) {
        pixel = display::rgb(1, 2, 3);
    }
    draw_box(*frame, report_box);
    const BoxLayout layout = layout_box(report_box);
    const auto at = [&](int x, int y) { return frame->pixel[y * display::frame_width + x]; };
    // Outside the box the picture stays.
    EXPECT_EQ(at(0, 0), display::rgb(1, 2, 3));
    EXPECT_EQ(at(layout.outline.x - 1, layout.outline.y), display::rgb(1, 2, 3));
    // The second line's glyphs, pixel by pixel: "Subscript out of range".
    const Text& line = report_box.lines[1];
    for (std::size_t i = 0; i < line.size(); ++i) {
        const std::uint8_t* glyph = view::font16_glyph(static_cast<std::uint8_t>(line[i]));
        for (int row = 0; row < glyph_height; ++row) {
            for (int bit = 0; bit < glyph_width; ++bit) {
                const int x = layout.text_x + static_cast<int>(i) * glyph_width + bit;
                const int y = layout.text_y + glyph_height + row;
                const bool set = (glyph[row] & (0x80 >> bit)) != 0;
                ASSERT_EQ(at(x, y), set ? BOX_TEXT : BOX_FACE)
                    << "character " << i << " row " << row << " bit " << bit;
            }
        }
    }
    // The caption bar, and white caption text on it.
    int caption_text_pixels = 0;
    for (int y = layout.caption_bar.y; y < layout.caption_bar.y + layout.caption_bar.height; ++y) {
        for (int x = layout.caption_bar.x; x < layout.caption_bar.x + layout.caption_bar.width; ++x) {
            ASSERT_TRUE(at(x, y) == BOX_CAPTION || at(x, y) == BOX_CAPTION_TEXT);
            caption_text_pixels += at(x, y) == BOX_CAPTION_TEXT;
        }
    }
    EXPECT_GT(caption_text_pixels, 100);
}

TEST(Box, TakesItsAnswersFromKeysAndButtons)
{
    struct Case {
        const Box* box;
        Text entry;
        Button expected;
    };
    const Case cases[] = {
        {&report_box, "y", Button::yes},     {&report_box, "Y", Button::yes},
        {&report_box, "\r", Button::yes},    {&report_box, "n", Button::no},
        {&report_box, "N", Button::no},      {&report_box, "\x1b", Button::no},
        {&report_box, "a", Button::none},    {&report_box, Text{'\0', 72}, Button::none},
        {&report_box, "", Button::none},     {&critical_box, "\r", Button::ok},
        {&critical_box, "\x1b", Button::ok}, {&critical_box, "y", Button::none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(button_of_key(*c.box, c.entry), c.expected) << c.box->caption << " key " << int(c.entry[0]);
    }
    const BoxLayout layout = layout_box(report_box);
    EXPECT_EQ(button_at(report_box, layout.buttons[0].x, layout.buttons[0].y), Button::yes);
    EXPECT_EQ(button_at(report_box, layout.buttons[1].x + 5, layout.buttons[1].y + 5), Button::no);
    EXPECT_EQ(button_at(report_box, layout.buttons[1].x + layout.buttons[1].width, layout.buttons[1].y),
              Button::none);
    EXPECT_EQ(button_at(report_box, 0, 0), Button::none);
    const BoxLayout critical = layout_box(critical_box);
    EXPECT_EQ(button_at(critical_box, critical.buttons[0].x + 1, critical.buttons[0].y + 1), Button::ok);
}

// Error 9's report, asked on a thread of its own as the game thread asks it;
// back once the box is up.
std::future<bool> ask_report_of_error_9(BoxDialogs& boxes)
{
    static const runtime::ErrorReport report = [] {
        runtime::ErrorReport made;
        made.caption = "Unhandled Error #9";
        made.text = "Line:3\r\nSubscript out of range\r\nContinue?";
        return made;
    }();
    auto asked = std::async(std::launch::async, [&boxes] { return boxes.ask_to_continue(report); });
    while (!boxes.shown()) {
        std::this_thread::yield();
    }
    return asked;
}

// The game thread waits inside the box until the window thread answers it.
TEST(BoxDialogs, HoldTheAskingThreadUntilAnswered)
{
    for (const Button answer : {Button::yes, Button::no}) {
        BoxDialogs boxes;
        auto asked = ask_report_of_error_9(boxes);
        EXPECT_EQ(boxes.shown()->caption, "Unhandled Error #9");
        EXPECT_EQ(boxes.shown()->lines.size(), 3u);
        EXPECT_FALSE(boxes.press(Button::ok));  // not a button of this box
        EXPECT_TRUE(boxes.press(answer));
        EXPECT_EQ(asked.get(), answer == Button::yes);
        EXPECT_FALSE(boxes.shown());
    }
}

// The box that the runtime's report puts up: "Line:" and the step's number with
// no blank between them, the message, and the question, each a line of its own.
TEST(BoxDialogs, ShowTheRuntimesReportLineByLine)
{
    BoxDialogs boxes;
    runtime::set_dialogs(&boxes);
    auto reported = std::async(std::launch::async, [] {
        raise_error(9);
        check_events(12);  // the check after the step on line 12
    });
    while (!boxes.shown()) {
        std::this_thread::yield();
    }
    EXPECT_EQ(boxes.shown()->caption, "Unhandled Error #9");
    EXPECT_EQ(boxes.shown()->lines, (std::vector<Text>{"Line:12", "Subscript out of range", "Continue?"}));
    EXPECT_TRUE(boxes.shown()->yes_no);
    EXPECT_TRUE(boxes.press(Button::yes));
    reported.get();
    EXPECT_FALSE(error_pending());
    runtime::set_dialogs(nullptr);
}

TEST(BoxDialogs, AnswerNoOnceTheWindowGoes)
{
    BoxDialogs boxes;
    runtime::ErrorReport report;
    report.caption = "Unhandled Error #53";
    auto asked = std::async(std::launch::async, [&] { return boxes.ask_to_continue(report); });
    while (!boxes.shown()) {
        std::this_thread::yield();
    }
    boxes.close();
    EXPECT_FALSE(asked.get());
    // Every later box too, at once; the critical box returns.
    EXPECT_FALSE(boxes.ask_to_continue(report));
    boxes.show_critical("Critical Error", "Division by zero");
}

// A critical error may stop the game thread while it waits inside its report:
// the thread that reports the fault puts the critical box up over the report,
// which the game thread will never take down, and OK answers it.
TEST(BoxDialogs, PutACriticalBoxUpOverAReportThatIsUp)
{
    BoxDialogs boxes;
    auto asked = ask_report_of_error_9(boxes);
    std::thread reporting([&] { boxes.show_critical("Critical Error", "Division by zero"); });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::optional<Box> box = boxes.shown();
    while (box->yes_no && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        box = boxes.shown();
    }
    if (box->yes_no) {
        ADD_FAILURE() << "the critical box did not go up over the report within 10 s";
    } else {
        EXPECT_EQ(box->caption, "Critical Error");
        EXPECT_EQ(box->lines, (std::vector<Text>{"Division by zero"}));
        EXPECT_FALSE(boxes.press(Button::yes));  // the report's buttons are gone with it
        EXPECT_TRUE(boxes.press(Button::ok));
    }
    // The window goes: the report that nobody will take down is answered No.
    boxes.close();
    reporting.join();
    EXPECT_FALSE(asked.get());
}

TEST(Presentation, ScalesByWholeMultiplesAndCentres)
{
    struct Case {
        int window_width, window_height;
        Placement expected;
    };
    const Case cases[] = {
        {640, 400, {0, 0, 640, 400, 1}},      {1280, 800, {0, 0, 1280, 800, 2}},
        {1000, 700, {180, 150, 640, 400, 1}}, {1300, 820, {10, 10, 1280, 800, 2}},
        {2000, 900, {360, 50, 1280, 800, 2}}, {1920, 1200, {0, 0, 1920, 1200, 3}},
        {600, 380, {-20, -10, 640, 400, 1}},  // smaller than the picture: its middle shows
    };
    for (const auto& c : cases) {
        const Placement place = place_picture(c.window_width, c.window_height);
        SCOPED_TRACE(std::to_string(c.window_width) + "x" + std::to_string(c.window_height));
        EXPECT_EQ(place.x, c.expected.x);
        EXPECT_EQ(place.y, c.expected.y);
        EXPECT_EQ(place.width, c.expected.width);
        EXPECT_EQ(place.height, c.expected.height);
        EXPECT_EQ(place.scale, c.expected.scale);
    }
    const Placement twice = place_picture(1300, 820);
    EXPECT_EQ(picture_point(twice, 10, 10), std::make_pair(0, 0));
    EXPECT_EQ(picture_point(twice, 11, 11), std::make_pair(0, 0));
    EXPECT_EQ(picture_point(twice, 12, 13), std::make_pair(1, 1));
    EXPECT_EQ(picture_point(twice, 9, 9), std::make_pair(-1, -1));
    EXPECT_EQ(picture_point(twice, 1289, 809), std::make_pair(639, 399));
}

}  // namespace
}  // namespace platform::window
