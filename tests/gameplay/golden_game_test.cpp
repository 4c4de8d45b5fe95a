// Recorded games replayed against their digests. Each fixture in golden/ is a
// key script with, under each command that lets the game run, one line for every
// point where the game was held: a 64-bit FNV-1a digest of the screen memory (the
// pixels, or the text cells with their attributes), of the palette (the stored
// intensities), of the game state (every variable of game_state.h and the
// random spot's) and of the port writes since the point before (the fade and
// the bomb's flash run from one point to the next, and the palette is back to
// its standard colours when the game is held again). A change of behaviour
// shows at its first point even where no other test restates the rule that
// changed; the checks beside each replay make sure that the recording still
// plays what it is meant to play.
//
// The script's commands, one a line ('#' begins a comment):
//   key LABEL       run until the game waits for a key: one point
//   frames N        run N frames: N points, each at the first key wait after the
//                   clock has moved (in play the frame's keyboard reading, after
//                   its drawing and its delay; on the game-over screen a pass)
//   end LABEL       run until the game has stopped for good: one point
//   tap/press/release KEY   a key of the table `key_names`
//   type TEXT       the text typed key by key, "\r" for Enter
// A point's line: its number, "frame" and the frame's number, "key" or "end" and
// the exit code, the screen in force, the virtual time, and the four digests.
//
// To record the digests afresh from the scripts (after a change of behaviour
// that is meant, and only then; review the difference before committing it):
//     VORPEX_RECORD_GOLDEN=1 ctest --test-dir build -R GoldenGame
// Without it a mismatch fails the test and names the first point that differs
// and which of its digests (screen, palette, state or ports) do.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "gameplay/game_state.h"
#include "gameplay/gameplay.h"
#include "gameplay/random_spot.h"
#include "platform/headless/headless.h"
#include "platform/machine_view.h"
#include "platform/platform.h"
#include "tests/gameplay/game_variables.h"
#include "tests/support/files.h"
#include "tests/support/program_folder.h"
#include "tests/support/screen.h"

namespace {

namespace fs = std::filesystem;
using platform::headless::Key;
using platform::headless::Options;
using platform::headless::Session;
using test_support::own_executable;
using test_support::read_file;
using test_support::shipped_table;
using test_support::source_path;
using test_support::trimmed_row;

struct KeyName {
    const char* name;
    Key key;
};
constexpr KeyName key_names[] = {
    {"digit_1", Key::digit_1},
    {"digit_2", Key::digit_2},
    {"digit_3", Key::digit_3},
    {"enter", Key::enter},
    {"escape", Key::escape},
    {"up", Key::up},
    {"left", Key::left},
    {"right", Key::right},
    {"p", Key::p},
    {"j", Key::j},
};

Key key_named(const std::string& name)
{
    for (const KeyName& entry : key_names) {
        if (name == entry.name) {
            return entry.key;
        }
    }
    throw std::runtime_error("no key named \"" + name + "\"");
}

// 64-bit FNV-1a.
class Digest {
public:
    void add(std::uint8_t byte) { value_ = (value_ ^ byte) * 0x100000001b3ULL; }
    void add_bytes(const std::uint8_t* bytes, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            add(bytes[i]);
        }
    }
    void add(std::int16_t number)
    {
        add(static_cast<std::uint8_t>(number));
        add(static_cast<std::uint8_t>(static_cast<std::uint16_t>(number) >> 8));
    }
    void add(float number)
    {
        const auto bits = std::bit_cast<std::uint32_t>(number);
        for (int shift = 0; shift < 32; shift += 8) {
            add(static_cast<std::uint8_t>(bits >> shift));
        }
    }
    void add(const CreatureSlot& slot)
    {
        add(slot.x);
        add(slot.y);
        add(slot.dir);
        add(slot.steps);
    }
    template <std::size_t Elements>
    void add(const platform::ImageBuffer<Elements>& buffer)
    {
        const auto bytes = buffer.bytes();
        add_bytes(bytes.data(), bytes.size());
    }
    std::string hex() const
    {
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value_));
        return text;
    }

private:
    std::uint64_t value_ = 0xcbf29ce484222325ULL;
};

std::string screen_digest(const Session& session)
{
    Digest digest;
    if (session.screen_mode() == platform::MODE_GRAPHICS) {
        const std::vector<std::uint8_t> pixels = test_support::screen_pixels(session);
        digest.add_bytes(pixels.data(), pixels.size());
    } else {
        for (int row = 1; row <= 25; ++row) {
            for (int column = 1; column <= 40; ++column) {
                digest.add(session.cell_char(row, column));
                digest.add(session.cell_attribute(row, column));
            }
        }
    }
    return digest.hex();
}

std::string palette_digest(const Session& session)
{
    Digest digest;
    for (int entry = 0; entry < 256; ++entry) {
        const Session::Rgb stored = session.palette_intensity(entry);
        for (const int component : {stored.red, stored.green, stored.blue}) {
            digest.add(static_cast<std::uint8_t>(component));
        }
    }
    return digest.hex();
}

// Every variable of the game, in the order of game_state.h, and the random
// spot's; TheStateDigestTakesInEveryVariableOfTheGame below finds any left out.
std::string state_digest()
{
    Digest d;
    for (const float number :
         {creature_count, leg_length, turn_step, move_delay, standing_delay, move_tick, game_mode}) {
        d.add(number);
    }
    d.add(car.x);
    d.add(car.y);
    d.add(car.spare);
    for (const float number :
         {heading,   step_x,    step_y,    corner1_x,  corner2_x,  corner3_x,     corner4_x, corner1_y,
          corner2_y, corner3_y, corner4_y, cabin1_x,   cabin2_x,   cabin3_x,      cabin4_x,  cabin1_y,
          cabin2_y,  cabin3_y,  cabin4_y,  prev_car_x, prev_car_y, erased_by_turn}) {
        d.add(number);
    }
    d.add(car_background);
    d.add(play_started);
    d.add(static_cast<std::int16_t>(typed_text.size()));
    d.add_bytes(reinterpret_cast<const std::uint8_t*>(typed_text.data()), typed_text.size());
    for (const CreatureSlot& slot : creatures.element) {
        d.add(slot);
    }
    for (const CreatureSlot& slot : police.element) {
        d.add(slot);
    }
    for (const float number : {police_count, prev_creature_x, prev_creature_y}) {
        d.add(number);
    }
    for (const float number : bomb_pos.element) {
        d.add(number);
    }
    d.add(bomb_background);
    d.add(creature_image_up);
    d.add(creature_image_right);
    d.add(creature_image_down);
    d.add(creature_image_left);
    d.add(police_image_up);
    d.add(police_image_right);
    d.add(police_image_down);
    d.add(police_image_left);
    d.add(blank_image);
    d.add(splat_image);
    d.add(bomb_image);
    for (const float number : {score, kills_since_police, kills_since_bomb, hit_index, try_x, try_y, try_dir}) {
        d.add(number);
    }
    return d.hex();
}

// The digest takes in every byte of every variable that the game's headers
// declare, the random spot's too: a variable left out of state_digest, or a
// field of one, fails here. (Of a large variable the bytes at its two ends and
// a sample between them.)
TEST(GoldenGame, TheStateDigestTakesInEveryVariableOfTheGame)
{
    std::vector<game_variables::Variable> variables = game_variables::declared_in("gameplay/game_state.h");
    for (const auto& spot : game_variables::declared_in("gameplay/random_spot.h")) {
        variables.push_back(spot);
    }
    ASSERT_FALSE(variables.empty());
    for (const game_variables::Variable& variable : variables) {
        const game_variables::Saved saved(variable);
        const std::string before = state_digest();
        if (variable.is_text) {
            variable.text() += "x";
            EXPECT_NE(state_digest(), before) << variable.name << " is not in the digest";
            continue;
        }
        std::vector<std::size_t> missed;
        for (std::size_t offset = 0; offset < variable.size; ++offset) {
            if (offset >= 32 && offset + 32 < variable.size && offset % 97 != 0) {
                continue;
            }
            variable.bytes()[offset] ^= 0xFF;
            if (state_digest() == before) {
                missed.push_back(offset);
            }
            variable.bytes()[offset] ^= 0xFF;
        }
        EXPECT_TRUE(missed.empty()) << variable.name << " (" << variable.type << ", " << variable.size
                                    << " bytes): byte " << (missed.empty() ? 0 : missed.front()) << " and "
                                    << (missed.empty() ? 0 : missed.size() - 1) << " more are not in the digest";
    }
}

// Every write to a port, by the game thread, between two points.
class PortWrites {
public:
    PortWrites() { platform::view::watch_port_writes(on_write, this); }
    ~PortWrites() { platform::view::watch_port_writes(nullptr, nullptr); }
    PortWrites(const PortWrites&) = delete;
    PortWrites& operator=(const PortWrites&) = delete;

    // The digest of the writes since the last call.
    std::string take()
    {
        const std::string hex = digest_.hex();
        digest_ = {};
        return hex;
    }

private:
    static void on_write(int port, int value, void* context)
    {
        Digest& digest = static_cast<PortWrites*>(context)->digest_;
        digest.add(static_cast<std::int16_t>(port));
        digest.add(static_cast<std::uint8_t>(value));
    }
    Digest digest_;
};

// A held point as the replay passes it to the recording's checks.
struct Point {
    int number = 0;
    std::string command;  // "key", "frames" or "end"
    std::string label;    // the command's label ("the menu"); empty for frames
    int frame = 0;        // the frame's number for a frame point
};

std::string point_line(const Session& session, const Point& point, PortWrites& ports)
{
    std::ostringstream line;
    char number[16];
    std::snprintf(number, sizeof number, "%04d", point.number);
    line << number << ' ';
    if (point.command == "frames") {
        line << "frame " << point.frame;
    } else if (point.command == "end") {
        line << "end exit " << session.exit_code();
    } else {
        line << "key";
    }
    line << ' ' << (session.screen_mode() == platform::MODE_GRAPHICS ? "graphics" : "text") << ' '
         << session.elapsed_ms() << "ms screen=" << screen_digest(session) << " palette=" << palette_digest(session)
         << " state=" << state_digest() << " ports=" << ports.take();
    return line.str();
}

bool is_point_line(const std::string& line)
{
    return !line.empty() && line[0] >= '0' && line[0] <= '9';
}

// Which parts of two point lines differ, in words.
std::string difference(const std::string& expected, const std::string& got)
{
    const auto part = [](const std::string& line, const std::string& name) {
        const auto at = line.find(" " + name + "=");
        return at == std::string::npos ? std::string() : line.substr(at + name.size() + 2, 16);
    };
    const auto head = [](const std::string& line) { return line.substr(0, line.find(" screen=")); };
    std::string parts;
    if (head(expected) != head(got)) {
        parts += "the point itself (expected \"" + head(expected) + "\", got \"" + head(got) + "\"); ";
    }
    for (const std::string name : {"screen", "palette", "state", "ports"}) {
        if (part(expected, name) != part(got, name)) {
            parts += name + " differs; ";
        }
    }
    return parts;
}

fs::path fixture_path(const std::string& name)
{
    return source_path(fs::path("tests") / "gameplay" / "golden" / name);
}

std::vector<std::string> read_lines(const fs::path& path)
{
    std::istringstream in(read_file(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    if (lines.empty()) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return lines;
}

bool recording()
{
    const char* record = std::getenv("VORPEX_RECORD_GOLDEN");
    return record != nullptr && std::string(record) == "1";
}

// The shipped top-ten table and the game's own executable in a fresh program
// folder, as the game finds them beside it.
void prepare_folder(const Session& session)
{
    test_support::create_own_executable(session.program_folder());
    test_support::copy_shipped_table(session.program_folder());
}

// Runs the script of fixture `name` on a fresh game, calls `check` at every point,
// and compares the points with the fixture's (or writes them into it when
// recording).
void replay(const std::string& name, const std::vector<std::string>& arguments,
            const std::function<void(const Session&, const Point&)>& check)
{
    const fs::path path = fixture_path(name);
    const std::vector<std::string> lines = read_lines(path);

    Options options;
    options.arguments = arguments;
    Session session(options);
    PortWrites ports;  // after the session's reset, which drops any watcher
    prepare_folder(session);
    // The random spot is no part of the game's reset: it starts at 0 with the
    // program, and a replay after another in the same test program must not
    // find the last one's.
    try_x = 0;
    try_y = 0;
    try_dir = 0;
    session.start(run_game);

    std::vector<std::string> expected;   // the fixture's point lines
    std::vector<std::string> rewritten;  // the fixture with the points got
    for (const std::string& line : lines) {
        if (is_point_line(line)) {
            expected.push_back(line);
        }
    }
    Point point;
    // Stops the replay at the first point that differs from the fixture's.
    const auto hold_point = [&](const std::string& command, const std::string& label, const std::string& line) {
        point.number++;
        point.command = command;
        point.label = label;
        check(session, point);
        const std::string got = point_line(session, point, ports);
        rewritten.push_back(got);
        if (recording()) {
            return;
        }
        const auto index = static_cast<std::size_t>(point.number - 1);
        ASSERT_LT(index, expected.size())
            << name << ": point " << point.number << " (under \"" << line
            << "\") is not in the fixture, which ends after " << expected.size() << " points\n  got: " << got;
        ASSERT_EQ(got, expected[index]) << name << ": the first point that differs is point " << point.number
                                        << " (under \"" << line << "\"): " << difference(expected[index], got);
    };

    for (const std::string& line : lines) {
        if (is_point_line(line)) {
            continue;
        }
        rewritten.push_back(line);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const auto blank = line.find(' ');
        const std::string command = line.substr(0, blank);
        const std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
        try {
            if (command == "key") {
                session.run_until_key_wait();
                hold_point(command, rest, line);
            } else if (command == "frames") {
                const int count = std::stoi(rest);
                for (int i = 0; i < count; ++i) {
                    // The first key wait after the clock has moved; a loop that
                    // waits for a key without time passing would hold here for ever.
                    const auto before = session.elapsed_ms();
                    int waits = 0;
                    do {
                        session.run_until_key_wait();
                        if (++waits > 100000) {
                            throw std::runtime_error("the clock does not move");
                        }
                    } while (session.elapsed_ms() == before && !session.ended());
                    point.frame++;
                    hold_point(command, "", line);
                    if (::testing::Test::HasFatalFailure()) {
                        return;
                    }
                }
            } else if (command == "end") {
                session.run_until_end();
                hold_point(command, rest, line);
            } else if (command == "tap") {
                session.tap(key_named(rest));
            } else if (command == "press") {
                session.press(key_named(rest));
            } else if (command == "release") {
                session.release(key_named(rest));
            } else if (command == "type") {
                std::string text;
                for (std::size_t i = 0; i < rest.size(); ++i) {
                    if (rest.compare(i, 2, "\\r") == 0) {
                        text += '\r';
                        ++i;
                    } else {
                        text += rest[i];
                    }
                }
                session.type(text);
            } else {
                FAIL() << name << ": unknown command in \"" << line << "\"";
            }
        } catch (const std::runtime_error& error) {
            FAIL() << name << ": after point " << point.number << " (frame " << point.frame << "), at \"" << line
                   << "\": " << error.what();
        }
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
    }

    if (recording()) {
        std::string text;
        for (const std::string& line : rewritten) {
            text += line + '\n';
        }
        test_support::write_file(path, text);
        std::printf("recorded %d points into %s\n", point.number, path.c_str());
        return;
    }
    ASSERT_EQ(static_cast<std::size_t>(point.number), expected.size())
        << name << ": the script held at fewer points than the fixture has";
}

// Kills as the slots show them from point to point: a slot that jumps by more
// than one pixel has been run over and placed anew.
class KillCounter {
public:
    void look()
    {
        for (int i = 1; i <= 6; ++i) {
            const CreatureSlot now = creatures.element[i];
            if (seen_ && std::abs(now.x - before_[i].x) + std::abs(now.y - before_[i].y) > 1) {
                ++kills_;
            }
            before_[i] = now;
        }
        seen_ = true;
    }
    int kills() const { return kills_; }

private:
    CreatureSlot before_[7]{};
    bool seen_ = false;
    int kills_ = 0;
};

// The shipped table with entry `rank` (1-based) replaced by a name and a whole score.
std::string table_with(int rank, const std::string& name, int new_score)
{
    const std::string shipped = shipped_table();
    std::vector<std::string> table_lines;
    std::size_t from = 0;
    for (std::size_t at = shipped.find("\r\n"); at != std::string::npos; at = shipped.find("\r\n", from)) {
        table_lines.push_back(shipped.substr(from, at - from));
        from = at + 2;
    }
    table_lines[2 * (rank - 1)] = name;
    table_lines[2 * (rank - 1) + 1] = " " + std::to_string(new_score) + " ";
    std::string bytes;
    for (const std::string& line : table_lines) {
        bytes += line + "\r\n";
    }
    return bytes;
}

// The rank that a score takes in the shipped table: the first entry whose score
// is at most its own (the table is never sorted); 0 for none.
int shipped_rank(int new_score)
{
    std::istringstream lines(shipped_table());
    std::string name;
    std::string entry_score;
    for (int rank = 1; std::getline(lines, name) && std::getline(lines, entry_score); ++rank) {
        if (new_score >= std::stoi(entry_score)) {
            return rank;
        }
    }
    return 0;
}

// What every recording ends with: no error report on the way, and the program
// started afresh by its own name when `restarted`, else nothing started.
void expect_end(const Session& session, bool restarted)
{
    EXPECT_TRUE(session.ended());
    EXPECT_EQ(session.exit_code(), 0);
    EXPECT_TRUE(session.reports().empty()) << session.reports().size() << " error reports";
    if (restarted) {
        EXPECT_EQ(session.started_programs(), std::vector<std::string>{own_executable});
    } else {
        EXPECT_TRUE(session.started_programs().empty());
    }
}

// The normal game: the table from the menu, the instructions, two turns of the
// standing car, the start, the slide along the right wall, the chase, the P key's
// pause, six kills and the police creature that the sixth brings, its touch, the
// game over with its fade, the name for the table, the table and the restart.
TEST(GoldenGame, NormalGameFromTheMenuToTheRestart)
{
    KillCounter counter;
    int frames_at_the_wall = 0;
    int last_play_score = -1;
    bool started = false;
    bool paused_in_play = false;
    bool game_over_seen = false;
    bool ended = false;
    std::int16_t last_x = 0;
    float last_step_x = 0;
    replay("normal_game.txt", {}, [&](const Session& session, const Point& point) {
        if (point.label == "the table from the menu") {
            // On the menu's 320x200 screen, from the shipped table: no name is
            // asked for, since a score of 0 reaches none of its entries.
            EXPECT_EQ(session.screen_mode(), platform::MODE_GRAPHICS);
            EXPECT_EQ(session.graphics_text(3, 10, 19), "10 PARASTA KAAHARIA");
            EXPECT_EQ(session.graphics_text(7, 1, 8), "ZORKKELI");
            EXPECT_EQ(session.graphics_text(7, 30, 4), " 250");
            EXPECT_EQ(session.graphics_text(16, 1, 5), "ETANA");
        }
        if (point.label == "the first picture") {
            // Noon places the creatures where the clock of 43200 puts them.
            const int noon[6][3] = {{155, 83, 1}, {112, 10, 2},  {110, 159, 1},
                                    {66, 158, 3}, {246, 135, 1}, {271, 107, 4}};
            for (int i = 1; i <= 6; ++i) {
                EXPECT_EQ(creatures.element[i].x, noon[i - 1][0]) << "creature " << i;
                EXPECT_EQ(creatures.element[i].y, noon[i - 1][1]) << "creature " << i;
                EXPECT_EQ(creatures.element[i].dir, noon[i - 1][2]) << "creature " << i;
            }
        }
        if (point.command == "frames" && session.screen_mode() == platform::MODE_GRAPHICS) {
            if (move_delay == 0 && !started) {
                // Started after its two turns to the right while standing.
                started = true;
                EXPECT_EQ(heading, 0.1f + 0.1f + 0.1f) << "frame " << point.frame;
            }
            counter.look();
            EXPECT_EQ(score, static_cast<float>(counter.kills())) << "frame " << point.frame;
            EXPECT_EQ(police_count, static_cast<float>(counter.kills() / 6)) << "frame " << point.frame;
            last_play_score = static_cast<int>(score);
            // The car pushes against the right wall: its step would take it on,
            // and it stays in its column.
            if (move_delay == 0 && car.x == last_x && to_field(last_step_x) > car.x) {
                ++frames_at_the_wall;
            }
            last_x = car.x;
            last_step_x = step_x;
        }
        if (point.label == "the P key's pause") {
            paused_in_play =
                session.screen_mode() == platform::MODE_GRAPHICS && play_started == 1 && typed_text.ends_with("P");
        }
        if (point.command == "frames" && session.screen_mode() == platform::MODE_TEXT) {
            game_over_seen = session.text_row(10).find("GAME OVER") != std::string::npos;
        }
        if (point.label == "the name for the table") {
            EXPECT_EQ(trimmed_row(session, 1),
                      "ONNITTELUNI!P\x8e\x8eSIT SIJALLE  " + std::to_string(shipped_rank(last_play_score)));
        }
        if (point.command == "end") {
            ended = true;
            expect_end(session, true);
            const int rank = shipped_rank(last_play_score);
            ASSERT_GT(rank, 0);
            EXPECT_EQ(read_file(session.program_folder() / "SCORES.DAT"), table_with(rank, "AJAJA", last_play_score));
        }
    });
    if (HasFatalFailure()) {
        return;
    }
    // As first recorded: seven kills, so one police creature, and the score of 7
    // takes the shipped table's last entry (ETANA's 5).
    EXPECT_TRUE(ended);
    EXPECT_TRUE(started);
    EXPECT_TRUE(paused_in_play);
    EXPECT_GE(frames_at_the_wall, 20);
    EXPECT_EQ(counter.kills(), 7);
    EXPECT_EQ(police_count, 1.0f);
    EXPECT_EQ(shipped_rank(7), 10);
    EXPECT_TRUE(game_over_seen);
}

// The mode with a bomb after every kill: every kill leaves a bomb on the field,
// the sixth kill brings a police creature, a bomb collected while it stands
// takes it off, and Escape starts the game afresh; the table stays as it was.
TEST(GoldenGame, BombAfterEveryKillUntilEscape)
{
    KillCounter counter;
    int kills_before = 0;
    int bombs_placed = 0;
    int police_cleared = 0;
    float police_before = 0;
    bool ended = false;
    replay("bomb_every_kill.txt", {"DRUMBLEQUOIT"}, [&](const Session& session, const Point& point) {
        if (point.command == "frames" && session.screen_mode() == platform::MODE_GRAPHICS) {
            EXPECT_EQ(game_mode, MODE_BOMB_EVERY_KILL);
            counter.look();
            EXPECT_EQ(score, static_cast<float>(counter.kills())) << "frame " << point.frame;
            if (counter.kills() > kills_before) {
                // The kill's bomb, unless the same step collected it.
                bombs_placed += bomb_pos.element[1] != 0;
                EXPECT_EQ(kills_since_bomb, 0.0f) << "frame " << point.frame;
            }
            if (police_before > 0 && police_count == 0) {
                ++police_cleared;
                EXPECT_EQ(bomb_pos.element[1], 0.0f) << "frame " << point.frame;
            }
            kills_before = counter.kills();
            police_before = police_count;
        }
        if (point.command == "end") {
            ended = true;
            expect_end(session, true);
            EXPECT_EQ(read_file(session.program_folder() / "SCORES.DAT"), shipped_table());
        }
    });
    if (HasFatalFailure()) {
        return;
    }
    // As first recorded: nine kills, each with its bomb, and the police creature
    // of the sixth taken off by the one bomb collected.
    EXPECT_TRUE(ended);
    EXPECT_EQ(counter.kills(), 9);
    EXPECT_EQ(bombs_placed, 9);
    EXPECT_EQ(police_cleared, 1);
    EXPECT_EQ(police_count, 0.0f);
}

// The menu's quit path: the disclaimer, which Enter does not leave, until J, the
// credits until Enter, and the end of the program with nothing started.
TEST(GoldenGame, QuitPathFromTheMenu)
{
    std::vector<std::string> first_rows;
    bool ended = false;
    replay("quit.txt", {}, [&](const Session& session, const Point& point) {
        if (session.screen_mode() == platform::MODE_TEXT) {
            first_rows.push_back(trimmed_row(session, 1));
        }
        if (point.command == "end") {
            ended = true;
            expect_end(session, false);
        }
    });
    if (HasFatalFailure()) {
        return;
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(first_rows, (std::vector<std::string>{"HUOM!", "HUOM!", "Vorpex", "Vorpex"}));
}

}  // namespace
