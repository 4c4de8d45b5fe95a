// The game's variables as its headers declare them, found in memory by name: so
// that the tests of what covers every variable (the reset, the golden replays'
// digest) take them from the declarations themselves, and a variable added to
// the game but left out of either fails a test instead of passing unseen.
//
// The declarations are read from the source tree (VORPEX_SOURCE_DIR); each
// variable is found among the test program's own symbols (a variable of the
// global namespace goes by its plain name, or by it with an ABI tag), which the
// build exports for this.
#pragma once

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "gameplay/game_state.h"
#include "platform/text.h"
#include "tests/support/files.h"

namespace game_variables {

struct Variable {
    std::string name;
    std::string type;  // as declared: "float", "platform::Array<CreatureSlot, 0, 6>", ...
    void* address = nullptr;
    std::size_t size = 0;  // its bytes; 0 for the text, which is no plain bytes
    bool is_text = false;  // platform::Text, a string of its own

    platform::Text& text() const { return *static_cast<platform::Text*>(address); }
    unsigned char* bytes() const { return static_cast<unsigned char*>(address); }
};

// Splits at the commas outside angle brackets.
inline std::vector<std::string> split_declarators(const std::string& text);
inline std::string trimmed(const std::string& text);

// The text between `prefix` and a closing ">" that ends `type`, when `type` is so
// written; empty otherwise.
inline std::string template_arguments(const std::string& type, const std::string& prefix)
{
    if (type.size() <= prefix.size() || type.rfind(prefix, 0) != 0 || type.back() != '>') {
        return "";
    }
    return type.substr(prefix.size(), type.size() - prefix.size() - 1);
}

// The size of a variable of the declared type; throws for a type this does not know.
inline std::size_t size_of(const std::string& type)
{
    if (const std::string array = template_arguments(type, "platform::Array<"); !array.empty()) {
        const std::vector<std::string> parts = split_declarators(array);
        if (parts.size() == 3) {
            return size_of(trimmed(parts[0])) *
                   static_cast<std::size_t>(std::stol(parts[2]) - std::stol(parts[1]) + 1);
        }
    }
    if (const std::string image = template_arguments(type, "platform::ImageBuffer<"); !image.empty()) {
        return sizeof(std::int32_t) * std::stoul(image);
    }
    if (type == "float") {
        return sizeof(float);
    }
    if (type == "CarPosition") {
        return sizeof(CarPosition);
    }
    if (type == "CreatureSlot") {
        return sizeof(CreatureSlot);
    }
    throw std::runtime_error("a variable of type " + type +
                             " is declared: teach tests/gameplay/game_variables.h "
                             "its size");
}

// Splits at the commas outside angle brackets.
inline std::vector<std::string> split_declarators(const std::string& text)
{
    std::vector<std::string> parts(1);
    int depth = 0;
    for (const char c : text) {
        depth += c == '<' ? 1 : c == '>' ? -1 : 0;
        if (c == ',' && depth == 0) {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

inline std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\n");
    const auto last = text.find_last_not_of(" \t\n");
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// Every variable that the header declares `extern` (constants left out), in the
// order of the header, found in memory. Throws when the header cannot be read or
// a variable is declared but not defined.
inline std::vector<Variable> declared_in(const std::filesystem::path& header)
{
    const std::filesystem::path path = test_support::source_path(header);
    std::string source = test_support::read_file(path);
    if (source.empty()) {
        throw std::runtime_error("cannot read " + path.string());
    }
    // The comments go first: they may name a variable as well.
    for (std::size_t comment = source.find("//"); comment != std::string::npos;
         comment = source.find("//", comment)) {
        source.erase(comment, source.find('\n', comment) - comment);
    }
    std::vector<Variable> variables;
    const auto is_word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
    for (std::size_t at = source.find("extern"); at != std::string::npos; at = source.find("extern", at + 1)) {
        const std::size_t after = at + std::strlen("extern");
        if ((at > 0 && is_word(source[at - 1])) || after >= source.size() || is_word(source[after])) {
            continue;  // part of another word
        }
        const std::size_t end = source.find(';', after);
        if (end == std::string::npos) {
            throw std::runtime_error("cannot read the declaration after \"extern\" in " + path.string());
        }
        const std::string whole = source.substr(at, end + 1 - at);
        const std::vector<std::string> declarators = split_declarators(source.substr(after, end - after));
        // The first declarator holds the type: "TYPE NAME".
        const std::string first = trimmed(declarators[0]);
        const auto blank = first.find_last_of(" \t\n");
        if (blank == std::string::npos) {
            throw std::runtime_error("cannot read the declaration \"" + whole + "\"");
        }
        const std::string type = trimmed(first.substr(0, blank));
        if (type.rfind("const ", 0) == 0) {
            continue;  // a constant: no state
        }
        std::vector<std::string> names = {trimmed(first.substr(blank + 1))};
        for (std::size_t i = 1; i < declarators.size(); ++i) {
            names.push_back(trimmed(declarators[i]));
        }
        for (const std::string& name : names) {
            Variable variable;
            variable.name = name;
            variable.type = type;
            if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])) != 0 ||
                !std::all_of(name.begin(), name.end(), is_word)) {
                throw std::runtime_error("cannot read the declaration \"" + whole + "\"");
            }
            variable.address = dlsym(RTLD_DEFAULT, name.c_str());
            if (variable.address == nullptr) {
                // A variable whose type holds the library's string carries that
                // type's ABI tag in its symbol.
                const std::string tagged = "_Z" + std::to_string(name.size()) + name + "B5cxx11";
                variable.address = dlsym(RTLD_DEFAULT, tagged.c_str());
            }
            Dl_info info{};
            void* entry = nullptr;  // the symbol's entry, ElfW(Sym)
            if (variable.address == nullptr || dladdr1(variable.address, &info, &entry, RTLD_DL_SYMENT) == 0 ||
                entry == nullptr) {
                throw std::runtime_error(name + " is declared in " + header.string() +
                                         " but not among the program's variables (is it defined?)");
            }
            variable.is_text = type == "platform::Text";
            variable.size = variable.is_text ? 0 : size_of(type);
            if (static_cast<const ElfW(Sym)*>(entry)->st_size <
                (variable.is_text ? sizeof(platform::Text) : variable.size)) {
                throw std::runtime_error(name + " takes fewer bytes than its type " + type + " would");
            }
            variables.push_back(variable);
        }
    }
    return variables;
}

// The bytes of a variable, so that one can be put back after a test has changed it.
struct Saved {
    const Variable& variable;
    std::vector<unsigned char> bytes;
    platform::Text text;

    explicit Saved(const Variable& v) : variable(v)
    {
        if (v.is_text) {
            text = v.text();
        } else {
            bytes.assign(v.bytes(), v.bytes() + v.size);
        }
    }
    ~Saved()
    {
        if (variable.is_text) {
            variable.text() = text;
        } else {
            std::memcpy(variable.bytes(), bytes.data(), bytes.size());
        }
    }
    Saved(const Saved&) = delete;
    Saved& operator=(const Saved&) = delete;
};

}  // namespace game_variables
