// The field readers of sequential files on a table of inputs, with the values
// that their errors leave, and the bytes that print_to_file writes.
#include "tests/runtime/runtime_fixture.h"

#include <cfloat>
#include <cmath>

#include "platform/machine/files_fields.h"

namespace {

using namespace runtime_test;

// The longest text of the old machine, and so the most that one field read takes.
constexpr std::size_t longest = 32767;

// One read of a case: a text field or a number field, with what it must give.
struct Read {
    enum Kind { text_read, number_read } kind;
    Text text;
    float value = 0;
    int error = 0;
};

Read text_field(Text expected, int error = 0)
{
    return {Read::text_read, std::move(expected), 0, error};
}

Read number_field(float expected, int error = 0)
{
    return {Read::number_read, {}, expected, error};
}

struct Case {
    const char* name;
    std::string bytes;
    std::vector<Read> reads;
};

const std::vector<Case>& cases()
{
    // clang-format off
    static const std::vector<Case> table = {
        {"fields end at commas", "abc,def\r\n", {text_field("abc"), text_field("def"), text_field("", 62)}},
        {"a quoted field keeps commas and line ends", "\"a,b\r\nc\"  x,next\r\n",
         {text_field("a,b\r\nc"), text_field("next")}},
        {"after the closing quote up to the line end is skipped", "\"ab\"cd\r\nef",
         {text_field("ab"), text_field("ef")}},
        {"a quote runs to the end of the file", "\"abc", {text_field("abc"), text_field("", 62)}},
        {"CR LF", "a\r\nb\r\n", {text_field("a"), text_field("b"), text_field("", 62)}},
        {"LF CR", "a\n\rb\n\r", {text_field("a"), text_field("b"), text_field("", 62)}},
        {"lone CR", "a\rb\r", {text_field("a"), text_field("b"), text_field("", 62)}},
        {"lone LF", "a\nb", {text_field("a"), text_field("b"), text_field("", 62)}},
        {"CR LF then a lone CR is an empty line", "a\r\n\rb", {text_field("a"), text_field(""), text_field("b")}},
        {"an empty line is an empty field", "\r\nx", {text_field(""), text_field("x")}},
        {"byte 26 is the end of the file", "a\r\n\x1a" "b\r\n", {text_field("a"), text_field("", 62)}},
        {"byte 26 ends a quoted field", "\"ab\x1a" "cd\"", {text_field("ab"), text_field("", 62)}},
        {"a first byte 26 reads as empty", "\x1a" "abc", {text_field("", 62), number_field(0, 62)}},
        {"blanks and tabs around a field", "  \tname \t \r\n", {text_field("name")}},
        {"blanks inside a field stay", " a b  ,c", {text_field("a b"), text_field("c")}},
        {"blanks alone before the end", "   ", {text_field("", 62)}},
        {"an empty file", "", {text_field("", 62), number_field(0, 62)}},
        {"code page 437 bytes pass unchanged", "\x8e\x84\x99\r\n", {text_field("\x8e\x84\x99")}},

        {"score lines", " 57 \r\n-3 \r\n 0 \r\n", {number_field(57), number_field(-3), number_field(0)}},
        {"seven digits in E-notation", " 1.234568E+07 \r\n", {number_field(12345680)}},
        {"D and E exponents", "2.5D2,1e-2,3E+1,4d-0\r\n",
         {number_field(250), number_field(0.01F), number_field(30), number_field(4)}},
        {"an exponent without digits", "1E,2", {number_field(1), number_field(2)}},
        {"a point first, a plus sign", ".5,+7", {number_field(0.5F), number_field(7)}},
        {"&H and &O numbers", "&H1F,&hff,&O17,&o7,&H\r\n",
         {number_field(31), number_field(255), number_field(15), number_field(7), number_field(0)}},
        {"octal stops at 8", "&O78,1", {number_field(7), number_field(1)}},
        {"a blank before another byte ends the field", "12 34\r\n", {number_field(12), number_field(34)}},
        {"the rest of the field is skipped", "12abc 34,5", {number_field(12), number_field(34), number_field(5)}},
        {"blanks before a comma stay in the field", "12  ,34", {number_field(12), number_field(34)}},
        {"a field without digits is 0", "abc,7", {number_field(0), number_field(7)}},
        {"only blanks are skipped, not tabs", "\t5\r\n6", {number_field(0), number_field(6)}},
        {"an empty line reads as 0", "\r\n5\r\n", {number_field(0), number_field(5), number_field(0, 62)}},
        {"blanks alone before the end of the file", "   ", {number_field(0, 62)}},
        {"numbers past single precision overflow", "1E39,5", {number_field(0, 6), number_field(5)}},
        {"257 significant digits overflow", "0." + std::string(257, '1') + ",5", {number_field(0, 6), number_field(5)}},
        {"256 significant digits do not", "0." + std::string(256, '1') + ",5",
         {number_field(static_cast<float>(1.0 / 9)), number_field(5)}},
        {"leading zeros are not significant", std::string(300, '0') + "42", {number_field(42)}},

        // The largest single, 340282346638528859811704183484516925440, is compared
        // exactly: what lies above it overflows even where it would round down to it.
        {"the largest single reads as itself", "340282346638528859811704183484516925440,5",
         {number_field(FLT_MAX), number_field(5)}},
        {"one above the largest single", "340282346638528859811704183484516925441,5",
         {number_field(0, 6), number_field(5)}},
        {"above the largest single, though it rounds to it", "340282350000000000000000000000000000000,5",
         {number_field(0, 6), number_field(5)}},
        {"a fraction above the largest single", "340282346638528859811704183484516925440.5,5",
         {number_field(0, 6), number_field(5)}},
        {"just below the largest single, in E-notation", "3.4028234E+38,-3.4028234E38",
         {number_field(FLT_MAX), number_field(-FLT_MAX)}},
        {"just above it, in E-notation, either sign", "3.4028235E38,-3.4028235D+38,5",
         {number_field(0, 6), number_field(0, 6), number_field(5)}},
        {"its digits with the point moved by the exponent",
         "34028234663852885981170418348451692544D1,.00340282346638528859811704183484516925440001E41,5",
         {number_field(FLT_MAX), number_field(0, 6), number_field(5)}},
        {"an exponent too large to count", "1E99999999999999999999,0E99999999999999999999,5",
         {number_field(0, 6), number_field(0), number_field(5)}},
        // &H and &O numbers are rounded once, from their exact value: 2^54 + 2^30 + 1
        // lies just above the half-way point between two singles and rounds up to
        // 2^54 + 2^31; summed in double first, it becomes that half-way point and
        // then goes to the even single, 2^54.
        {"&H rounds once", "&H40000040000001,&H40000040000000,&H40000000000001",
         {number_field(0x1.000002p54f), number_field(0x1p54f), number_field(0x1p54f)}},
        {"&O rounds once", "&O1000000010000000001,&O001", {number_field(0x1.000002p54f), number_field(1)}},
        {"&H and &O up to the largest single",
         "&HFFFFFF" + std::string(26, '0') + ",&O377777774" + std::string(34, '0'),
         {number_field(FLT_MAX), number_field(FLT_MAX)}},
        {"&H and &O above the largest single",
         "&HFFFFFF" + std::string(25, '0') + "1,&HFFFFFF8" + std::string(25, '0') + ",&O4" +
             std::string(42, '0') + ",&H1" + std::string(300, '0') + ",5",
         {number_field(0, 6), number_field(0, 6), number_field(0, 6), number_field(0, 6), number_field(5)}},
        {"a name and its score", "NAME\r\n 57 \r\n\r\n 0 \r\n",
         {text_field("NAME"), number_field(57), text_field(""), number_field(0), text_field("", 62)}},

        // A field keeps at most 32,767 bytes of its own and ends there, without the
        // comma or line end that follows. What a read skips keeps nothing and is
        // not counted: the blanks before a field, the rest after a closing quote
        // or a number.
        {"a field of the longest length", std::string(longest, 'a') + ",b",
         {text_field(std::string(longest, 'a')), text_field("b"), text_field("", 62)}},
        {"a field one byte longer", std::string(longest + 1, 'a') + "\r\nb",
         {text_field(std::string(longest, 'a')), text_field("a"), text_field("b")}},
        {"the blanks before a field do not count", std::string(longest - 1, ' ') + "ab,c",
         {text_field("ab"), text_field("c")}},
        {"32,765 blanks, then a field", std::string(longest - 2, ' ') + "ABC",
         {text_field("ABC"), text_field("", 62)}},
        {"blanks of the longest length, then the end", std::string(longest, ' '),
         {text_field("", 62), number_field(0, 62)}},
        {"more blanks than the longest text, then the end", std::string(longest + 1, ' '),
         {number_field(0, 62), text_field("", 62)}},
        {"trailing blanks are cut from a field cut short", "ab" + std::string(longest, ' ') + "cd",
         {text_field("ab"), text_field("cd")}},
        {"a quoted field of the longest length", '"' + std::string(longest, 'q') + "\",b",
         {text_field(std::string(longest, 'q')), text_field("b")}},
        {"a quoted field cut before its closing quote", '"' + std::string(longest + 1, 'q') + "\"x\",b",
         {text_field(std::string(longest, 'q')), text_field("q\"x\""), text_field("b")}},
        {"the rest skipped after a closing quote does not count", "\"ab\"" + std::string(longest, 'z') + ",c",
         {text_field("ab"), text_field("c")}},
        {"a number after more blanks than the longest text", std::string(longest + 1, ' ') + "57,8",
         {number_field(57), number_field(8)}},
        {"the rest skipped after a number does not count", "12" + std::string(longest, 'x') + "3,4",
         {number_field(12), number_field(4)}},
        {"the longest run of zeros is 0", std::string(longest, '0') + "5\r\n6",
         {number_field(0), number_field(5), number_field(6)}},
        {"more than 256 digits in a cut field still overflow", std::string(longest + 1, '1'),
         {number_field(0, 6), number_field(1), number_field(0, 62)}},

        // Only what a plain field keeps counts: the blanks and tabs that its comma,
        // line end or the end of the file drops count for nothing, however many
        // (TheBlanksThatEndAPlainFieldDoNotCount); those that a later byte of the
        // field makes its own count from then on. Where they and that byte would
        // pass the longest text, the field is cut before that byte, and the blanks
        // past the longest text are already consumed.
        {"the blanks that a line end drops do not count",
         std::string(longest - 4, 'A') + "  \t  \r\nNEXT\r\n 42 \r\nLAST\r\n",
         {text_field(std::string(longest - 4, 'A')), text_field("NEXT"), number_field(42), text_field("LAST")}},
        {"blanks made the field's own by a later byte, then blanks dropped",
         std::string(longest - 7, 'A') + "  \t  B" + std::string(longest, ' ') + "\r\nNEXT",
         {text_field(std::string(longest - 7, 'A') + "  \t  B"), text_field("NEXT"), text_field("", 62)}},
        {"blanks made the field's own up to the longest text", std::string(longest - 6, 'A') + "     B\r\nNEXT",
         {text_field(std::string(longest - 6, 'A') + "     B"), text_field("NEXT"), text_field("", 62)}},
        {"blanks made the field's own one byte past the longest text", std::string(longest - 5, 'A') + "     B\r\nNEXT",
         {text_field(std::string(longest - 5, 'A')), text_field("B"), text_field("NEXT"), text_field("", 62)}},
        {"blanks past the longest text before a later byte", std::string(longest - 4, 'A') + "     B\r\nNEXT",
         {text_field(std::string(longest - 4, 'A')), text_field("B"), text_field("NEXT"), text_field("", 62)}},
        // A number read skips blanks but not tabs: it finds the byte after them.
        {"the tabs past the longest text are consumed at the cut", std::string(longest - 4, 'A') + "  \t\t\t7\r\nNEXT",
         {text_field(std::string(longest - 4, 'A')), number_field(7), text_field("NEXT"), text_field("", 62)}},
    };
    // clang-format on
    return table;
}

// Reads the file of the session's folder, one read after another.
void expect_reads_of(Session& session, const Text& file, const std::string& name, const std::vector<Read>& reads)
{
    platform::open_file(file, platform::FileMode::input, 1);
    ASSERT_EQ(take_error(session), 0) << name;
    int index = 0;
    for (const Read& read : reads) {
        ++index;
        if (read.kind == Read::text_read) {
            Text field = "old";
            platform::input_text_field(1, field);
            // A long field is shown by its size alone.
            if (field.size() + read.text.size() > 200) {
                EXPECT_EQ(field.size(), read.text.size()) << name << ", read " << index;
                EXPECT_TRUE(field == read.text) << name << ", read " << index;
            } else {
                EXPECT_EQ(hex(field), hex(read.text)) << name << ", read " << index;
            }
        } else {
            const float value = platform::input_number_field(1);
            EXPECT_EQ(value, read.value) << name << ", read " << index;
        }
        EXPECT_EQ(take_error(session), read.error) << name << ", read " << index;
    }
    platform::close_files();
}

// Reads the bytes as a file of the session's folder.
void expect_reads(Session& session, const std::string& name, const std::string& bytes, const std::vector<Read>& reads)
{
    write_file(session.program_folder() / "CASE.DAT", bytes);
    expect_reads_of(session, "CASE.DAT", name, reads);
}

TEST(FieldReaders, TableOfInputs)
{
    for (const Case& c : cases()) {
        Session session;
        expect_reads(session, c.name, c.bytes, c.reads);
    }
}

// A field of its own bytes about the longest text: a plain field, a quoted one,
// numbers with a point, with an exponent and in octal, of `length` bytes (the
// quoted one between its quotes), and what it reads as: in one read up to 32,767 bytes, and one
// byte longer as its first 32,767 bytes and then the rest.
struct LongField {
    const char* name;
    std::string (*bytes)(std::size_t length);
    std::vector<Read> (*reads)(std::size_t length);
};

// clang-format off
const LongField long_fields[] = {
    {"a plain field",
     [](std::size_t length) { return std::string(length, 'A'); },
     [](std::size_t length) {
         return length <= longest ? std::vector<Read>{text_field(std::string(length, 'A'))}
                                  : std::vector<Read>{text_field(std::string(longest, 'A')), text_field("A")};
     }},
    {"a quoted field",
     [](std::size_t length) { return '"' + std::string(length, 'Q') + '"'; },
     [](std::size_t length) {
         return length <= longest ? std::vector<Read>{text_field(std::string(length, 'Q'))}
                                  : std::vector<Read>{text_field(std::string(longest, 'Q')), text_field("Q\"")};
     }},
    {"a decimal number",
     [](std::size_t length) { return '-' + std::string(length - 4, '0') + "2.5"; },
     [](std::size_t length) {
         return length <= longest ? std::vector<Read>{number_field(-2.5F)}
                                  : std::vector<Read>{number_field(-2), number_field(5)};
     }},
    {"a number with an exponent",
     [](std::size_t length) { return "1E-" + std::string(length - 4, '0') + "1"; },
     [](std::size_t length) {
         return length <= longest ? std::vector<Read>{number_field(0.1F)}
                                  : std::vector<Read>{number_field(1), number_field(1)};
     }},
    {"an octal number",
     [](std::size_t length) { return "&O" + std::string(length - 4, '0') + "77"; },
     [](std::size_t length) {
         return length <= longest ? std::vector<Read>{number_field(63)}
                                  : std::vector<Read>{number_field(7), number_field(7)};
     }},
};
// clang-format on

// The field's bytes and its `end`, then (where the end is not the end of the
// file) a line "NEXT" and a line " 42 " with the same end: read as the reads
// given, then "NEXT" and 42, so that a line end or comma taken wrong shows,
// and then the end of the file.
void expect_reads_then_next(Session& session, const std::string& name, std::string bytes, const std::string& end,
                            std::vector<Read> reads)
{
    bytes += end;
    if (!end.empty()) {
        bytes += "NEXT" + end + " 42 " + end;
        reads.push_back(text_field("NEXT"));
        reads.push_back(number_field(42));
    }
    reads.push_back(text_field("", 62));
    expect_reads(session, name, bytes, reads);
}

// Fields of 32,765 to 32,768 bytes of their own, after blanks (none, and more or
// fewer than the longest text) and before each way a field ends, followed by the
// next line and the score line after it: a field of at most 32,767 bytes reads as
// it would without a bound, and its line end is taken whole, so that the next
// reads give "NEXT" and 42; a longer one ends after 32,767 bytes, and the next
// read takes the rest.
TEST(FieldReaders, OnlyTheFieldsOwnBytesCountTowardsTheLongestText)
{
    const std::pair<const char*, std::string> ends[] = {
        {"CR LF", "\r\n"},   {"LF CR", "\n\r"}, {"a lone CR", "\r"},
        {"a lone LF", "\n"}, {"a comma", ","},  {"the end of the file", ""},
    };
    Session session;
    for (const LongField& kind : long_fields) {
        for (std::size_t length = longest - 2; length <= longest + 1; ++length) {
            for (const std::size_t blanks : {std::size_t{0}, longest - 2, longest, 2 * longest}) {
                for (const auto& [end_name, end] : ends) {
                    const std::string name = std::string(kind.name) + " of " + std::to_string(length) +
                                             " bytes after " + std::to_string(blanks) + " blanks, then " + end_name;
                    expect_reads_then_next(session, name, std::string(blanks, ' ') + kind.bytes(length), end,
                                           kind.reads(length));
                }
            }
        }
    }
}

// The blanks and tabs of a run of `length` bytes that ends a plain field.
std::string blanks_and_tabs(std::size_t length)
{
    std::string run;
    for (std::size_t k = 0; k < length; ++k) {
        run += "  \t  "[k % 5];
    }
    return run;
}

// Plain fields of 1, 32,763 and 32,767 bytes followed by a run of blanks and tabs
// (5 bytes, and as many as and twice as many as the longest text), before a line
// end, a comma or the end of the file, which drops the run: it counts for
// nothing, so the field reads whole, its line end or comma is consumed, and the
// next reads give "NEXT" and 42.
TEST(FieldReaders, TheBlanksThatEndAPlainFieldDoNotCount)
{
    const std::pair<const char*, std::string> ends[] = {
        {"CR LF", "\r\n"},
        {"a comma", ","},
        {"the end of the file", ""},
    };
    Session session;
    for (const std::size_t length : {std::size_t{1}, longest - 4, longest}) {
        for (const std::size_t run : {std::size_t{5}, longest, 2 * longest}) {
            for (const auto& [end_name, end] : ends) {
                const std::string name = "a plain field of " + std::to_string(length) + " bytes, " +
                                         std::to_string(run) + " blanks and tabs, then " + end_name;
                expect_reads_then_next(session, name, std::string(length, 'A') + blanks_and_tabs(run), end,
                                       {text_field(std::string(length, 'A'))});
            }
        }
    }
}

// A source without end, as a device such as /dev/zero is: its first bytes, then
// one byte again and again, until a stretch of them has been read; then it stops
// the read as a request to end stops the file reader. It counts the bytes that
// the readers take from it.
class EndlessSource final : public platform::fields::ByteSource {
public:
    struct Stopped {};
    static constexpr std::size_t stretch = 1 << 20;

    EndlessSource(std::string first_bytes, char repeated) : first_(std::move(first_bytes)), repeated_(repeated) {}
    int peek() override
    {
        if (taken_ < first_.size()) {
            return static_cast<unsigned char>(first_[taken_]);
        }
        if (taken_ - before_stretch_ >= stretch) {
            throw Stopped{};
        }
        return static_cast<unsigned char>(repeated_);
    }
    void advance() override { ++taken_; }
    std::size_t taken() const { return taken_; }
    // The next stretch is counted from here.
    void start_stretch() { before_stretch_ = taken_; }

private:
    std::string first_;
    char repeated_;
    std::size_t taken_ = 0;
    std::size_t before_stretch_ = 0;
};

int error_of(platform::fields::Outcome outcome)
{
    switch (outcome) {
    case platform::fields::Outcome::ok: return 0;
    case platform::fields::Outcome::past_end: return 62;
    case platform::fields::Outcome::overflow: return 6;
    case platform::fields::Outcome::read_failed: return 75;
    }
    return -1;
}

// A read of an endless source: what it gives and how many bytes it takes, or
// (`endless`) that it goes on until the stop, keeping none of what it skips: a
// text read then holds only what it had kept before.
struct EndlessRead {
    Read read;
    std::size_t taken = 0;
    bool endless = false;
};

EndlessRead gives(Read read, std::size_t taken)
{
    return {std::move(read), taken, false};
}

EndlessRead runs_on(Read::Kind kind, Text kept = "")
{
    return {{kind, std::move(kept), 0, 0}, 0, true};
}

TEST(FieldReaders, EachReadOfASourceWithoutEndKeepsTheLongestTextAtMost)
{
    const std::string zeros(longest, '\0');
    const struct {
        const char* name;
        std::string first_bytes;
        char repeated;
        std::vector<EndlessRead> reads;
    } cases[] = {
        // As a table linked to /dev/zero: a name of zero bytes, then a score
        // whose rest never comes to a comma or a line end.
        {"bytes 0", "", '\0', {gives(text_field(zeros), longest), runs_on(Read::number_read)}},
        {"bytes 0, a number first", "", '\0', {runs_on(Read::number_read)}},
        {"blanks", "", ' ', {runs_on(Read::text_read)}},
        {"blanks before a number", "", ' ', {runs_on(Read::number_read)}},
        {"tabs", "", '\t', {runs_on(Read::text_read)}},
        {"tabs are the rest of a number", "", '\t', {runs_on(Read::number_read)}},
        {"digits",
         "",
         '7',
         {gives(number_field(0, 6), longest), gives(text_field(std::string(longest, '7')), longest),
          gives(number_field(0, 6), longest)}},
        {"zeros", "", '0', {gives(number_field(0), longest), gives(number_field(0), longest)}},
        {"a quote, then letters",
         "\"",
         'A',
         {gives(text_field(std::string(longest, 'A')), longest + 1),
          gives(text_field(std::string(longest, 'A')), longest)}},
        {"a quoted name, then letters", "\"NAME\"", 'A', {runs_on(Read::text_read, "NAME")}},
        // The blanks after a plain field's text are the field's own only once a
        // later byte of it comes; they are held as far as the field could keep
        // them, and counted past that.
        {"a name, then blanks", "NAME", ' ', {runs_on(Read::text_read, "NAME")}},
        {"a score, then blanks", " 57", ' ', {runs_on(Read::number_read)}},
        {"&H, then digits", "&H", 'F', {gives(number_field(0, 6), longest), runs_on(Read::number_read)}},
    };
    for (const auto& c : cases) {
        EndlessSource source(c.first_bytes, c.repeated);
        int index = 0;
        for (const EndlessRead& expected : c.reads) {
            ++index;
            const Read& read = expected.read;
            const std::size_t before = source.taken();
            source.start_stretch();
            std::string field = "old";
            float value = -1;
            bool stopped = false;
            platform::fields::Outcome outcome = platform::fields::Outcome::ok;
            try {
                outcome = read.kind == Read::text_read ? platform::fields::read_text_field(source, field)
                                                       : platform::fields::read_number_field(source, value);
            } catch (const EndlessSource::Stopped&) {
                stopped = true;
            }
            EXPECT_EQ(stopped, expected.endless) << c.name << ", read " << index;
            EXPECT_LE(field.size(), longest) << c.name << ", read " << index;
            if (expected.endless) {
                if (read.kind == Read::text_read) {
                    EXPECT_EQ(field, read.text) << c.name << ", read " << index;
                }
                break;
            }
            EXPECT_EQ(source.taken() - before, expected.taken) << c.name << ", read " << index;
            EXPECT_EQ(error_of(outcome), read.error) << c.name << ", read " << index;
            if (read.kind == Read::text_read) {
                EXPECT_EQ(field.size(), read.text.size()) << c.name << ", read " << index;
                EXPECT_TRUE(field == read.text) << c.name << ", read " << index;
            } else {
                EXPECT_EQ(value, read.value) << c.name << ", read " << index;
            }
        }
    }
}

TEST(FieldReaders, AtEndOfFile)
{
    Session session;
    const std::pair<std::string, bool> at_once[] = {
        {"", true},
        {"\x1a", true},
        {"\x1a"
         "abc",
         true},
        {"a", false},
        {"\r\n", false},
        {" ", false},
    };
    for (const auto& [bytes, expected] : at_once) {
        write_file(session.program_folder() / "E.DAT", bytes);
        platform::open_file("E.DAT", platform::FileMode::input, 1);
        EXPECT_EQ(platform::at_end_of_file(1), expected) << hex(bytes);
        platform::close_files();
    }

    write_file(session.program_folder() / "E.DAT", "a\r\nb\r\n\x1a");
    platform::open_file("E.DAT", platform::FileMode::input, 1);
    Text field;
    platform::input_text_field(1, field);
    EXPECT_FALSE(platform::at_end_of_file(1));
    platform::input_text_field(1, field);
    EXPECT_TRUE(platform::at_end_of_file(1));
    EXPECT_EQ(take_error(session), 0);

    EXPECT_FALSE(platform::at_end_of_file(2));
    EXPECT_EQ(take_error(session), 52);
}

TEST(FieldReaders, AFileNotOpenOrOpenForOutput)
{
    Session session;
    Text field = "kept";
    platform::input_text_field(1, field);
    EXPECT_EQ(take_error(session), 52);
    EXPECT_EQ(field, "kept");
    EXPECT_EQ(platform::input_number_field(1), 0);
    EXPECT_EQ(take_error(session), 52);

    platform::open_file("OUT.DAT", platform::FileMode::output, 1);
    platform::input_text_field(1, field);
    EXPECT_EQ(take_error(session), 54);
    EXPECT_EQ(field, "kept");
    platform::input_number_field(1);
    EXPECT_EQ(take_error(session), 54);
    EXPECT_FALSE(platform::at_end_of_file(1));
    EXPECT_EQ(take_error(session), 0);
}

TEST(PrintToFile, TheBytesOfTheTopTenLines)
{
    Session session;
    platform::open_file("SCORES.DAT", platform::FileMode::output, 1);
    platform::print_to_file(1, "JARP", false, true);
    platform::print_to_file(1, platform::number_to_text(57), true, true);
    platform::print_to_file(1, "", false, true);
    platform::print_to_file(1, platform::number_to_text(0), true, true);
    platform::print_to_file(1, platform::number_to_text(-3), true, true);
    platform::print_to_file(1, platform::number_to_text(12345678), true, true);
    platform::print_to_file(1, "AB", false, false);
    platform::print_to_file(1, "C", true, false);
    platform::close_files();
    EXPECT_EQ(take_error(session), 0);
    EXPECT_EQ(hex(read_file(session.program_folder() / "SCORES.DAT")),
              "4A 41 52 50 0D 0A "
              "20 35 37 20 0D 0A "
              "0D 0A "
              "20 30 20 0D 0A "
              "2D 33 20 0D 0A "
              "20 31 2E 32 33 34 35 36 38 45 2B 30 37 20 0D 0A "
              "41 42 43 20");
}

// A name of the longest text, or one byte less, written as the table's rewrite
// writes it, reads back as the same name, and the scores and the entry after it
// as they were.
TEST(PrintToFile, ANameOfTheLongestTextReadsBackAsItself)
{
    Session session;
    for (const std::size_t length : {longest - 1, longest}) {
        Text name;
        for (std::size_t k = 0; k + 1 < length; ++k) {
            name += "JARP \x8e\x84\x99 x"[k % 10];
        }
        name += 'Z';
        platform::open_file("SCORES.DAT", platform::FileMode::output, 1);
        platform::print_to_file(1, name, false, true);
        platform::print_to_file(1, platform::number_to_text(100), true, true);
        platform::print_to_file(1, "NAME2", false, true);
        platform::print_to_file(1, platform::number_to_text(90), true, true);
        platform::close_files();
        ASSERT_EQ(take_error(session), 0);
        expect_reads_of(
            session, "SCORES.DAT", "a name of " + std::to_string(length) + " bytes",
            {text_field(name), number_field(100), text_field("NAME2"), number_field(90), text_field("", 62)});
    }
}

TEST(PrintToFile, OutputCutsAnExistingFile)
{
    Session session;
    write_file(session.program_folder() / "OLD.DAT", "a long old content\r\n");
    platform::open_file("OLD.DAT", platform::FileMode::output, 1);
    platform::print_to_file(1, "new", false, true);
    platform::close_files();
    EXPECT_EQ(read_file(session.program_folder() / "OLD.DAT"), "new\r\n");
}

TEST(PrintToFile, Failures)
{
    Session session;
    platform::print_to_file(1, "x", false, true);
    EXPECT_EQ(take_error(session), 52);
    write_file(session.program_folder() / "IN.DAT", "x");
    platform::open_file("IN.DAT", platform::FileMode::input, 1);
    platform::print_to_file(1, "x", false, true);
    EXPECT_EQ(take_error(session), 54);
    platform::close_files();
}

TEST(PrintToFile, AFailedWriteIsAnAccessError)
{
    Options options;
    options.drive_root = "/dev";
    Session session(options);
    platform::open_file("C:\\full", platform::FileMode::output, 1);  // a disk that is always full
    ASSERT_EQ(take_error(session), 0);
    platform::print_to_file(1, "x", false, true);
    EXPECT_EQ(take_error(session), 75);
}

TEST(FieldReaders, AFailedReadIsAnAccessError)
{
    Options options;
    options.drive_root = "/proc/self";
    Session session(options);
    // The process's own memory cannot be read at address 0.
    platform::open_file("C:\\mem", platform::FileMode::input, 1);
    ASSERT_EQ(take_error(session), 0);
    Text field;
    platform::input_text_field(1, field);
    EXPECT_EQ(take_error(session), 75);
}

}  // namespace
