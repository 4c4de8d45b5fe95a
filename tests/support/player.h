// A player who is not root, for the tests of what the permission bits allow:
// the test program, run as root, starts a copy of itself as the user nobody (in
// the games group besides its own group nogroup) under setpriv, and reads what
// the copy's tests said.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/files.h"

extern char** environ;

namespace test_support {

inline constexpr const char* setpriv_path = "/usr/bin/setpriv";

// Why no copy of the test program can be started as the player here; empty when
// one can. Only root may start a program as another user.
inline std::string why_no_player()
{
    if (geteuid() != 0) {
        return "not root: a program can be started as the player by root alone";
    }
    if (access(setpriv_path, X_OK) != 0) {
        return "setpriv (util-linux) is not installed: the test program cannot be run as another user";
    }
    return "";
}

// The player's user and groups, as the system names them.
struct Player {
    uid_t user = 0;         // nobody
    gid_t group = 0;        // nogroup
    gid_t games_group = 0;  // games, which the player is in besides
};

inline Player find_player()
{
    // Each look-up overwrites the record of the one before.
    Player player;
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) {
        throw std::runtime_error("the system has no user nobody");
    }
    player.user = nobody->pw_uid;
    const group* nogroup = getgrnam("nogroup");
    if (nogroup == nullptr) {
        throw std::runtime_error("the system has no group nogroup");
    }
    player.group = nogroup->gr_gid;
    const group* games = getgrnam("games");
    if (games == nullptr) {
        throw std::runtime_error("the system has no group games");
    }
    player.games_group = games->gr_gid;
    return player;
}

// A sanitizer's options as the player's copy may take them: a suppressions file
// in the build tree may lie where the player cannot read it, and the player's
// side draws nothing that needs one.
inline std::string without_suppressions(const std::string& options)
{
    std::string kept;
    std::size_t start = 0;
    while (start <= options.size()) {
        std::size_t end = options.find_first_of(" :", start);
        if (end == std::string::npos) {
            end = options.size();
        }
        const std::string option = options.substr(start, end - start);
        if (!option.empty() && option.rfind("suppressions=", 0) != 0) {
            kept += (kept.empty() ? "" : ":") + option;
        }
        start = end + 1;
    }
    return kept;
}

// What the player's copy said and how it ended.
struct PlayerOutcome {
    int exit_code = -1;  // -1 when a signal ended it
    std::string output;  // standard output and error

    // The copy ran one test, which passed (a skipped one does not count).
    bool passed_one_test() const
    {
        return exit_code == 0 && output.find("[  PASSED  ] 1 test.") != std::string::npos;
    }
};

// A folder of its own in /tmp, which the player may enter and read, with a copy
// of the running test program in it where the player may run it, wherever the
// build lies. The folder goes with everything in it.
class PlayerRun {
public:
    PlayerRun()
    {
        char folder_template[] = "/tmp/vorpex-player-XXXXXX";
        if (mkdtemp(folder_template) == nullptr) {
            throw std::runtime_error("no folder for the player's run could be made in /tmp");
        }
        folder_ = folder_template;
        std::filesystem::permissions(folder_, std::filesystem::perms(0755));
        std::filesystem::copy_file("/proc/self/exe", program());
        std::filesystem::permissions(program(), std::filesystem::perms(0755));
    }
    ~PlayerRun()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    PlayerRun(const PlayerRun&) = delete;
    PlayerRun& operator=(const PlayerRun&) = delete;

    const std::filesystem::path& folder() const { return folder_; }

    // Runs the tests that `filter` names, disabled ones included, in the copy as
    // the player, in the folder, with the environment of this process and the
    // variables `added` ("NAME=value") besides; waits for the copy's end.
    PlayerOutcome run(const Player& player, const std::string& filter, const std::vector<std::string>& added = {})
    {
        std::vector<std::string> environment;
        for (char** variable = environ; *variable != nullptr; ++variable) {
            std::string entry = *variable;
            const std::size_t equals = entry.find('=');
            const std::string name = entry.substr(0, equals);
            if (equals != std::string::npos && name.size() > 11 &&
                name.compare(name.size() - 11, 11, "SAN_OPTIONS") == 0) {
                entry = name + "=" + without_suppressions(entry.substr(equals + 1));
            }
            environment.push_back(entry);
        }
        environment.insert(environment.end(), added.begin(), added.end());
        std::vector<std::string> arguments = {setpriv_path,
                                              "--reuid=" + std::to_string(player.user),
                                              "--regid=" + std::to_string(player.group),
                                              "--groups=" + std::to_string(player.games_group),
                                              "--",
                                              program().string(),
                                              "--gtest_also_run_disabled_tests",
                                              "--gtest_filter=" + filter};
        const std::filesystem::path output = folder_ / "output.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawn_file_actions_addchdir_np(&actions, folder_.c_str());
        pid_t pid = -1;
        std::vector<char*> argv = pointers(arguments);
        std::vector<char*> envp = pointers(environment);
        const int spawned = posix_spawn(&pid, setpriv_path, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        PlayerOutcome outcome;
        if (spawned != 0) {
            outcome.output = "setpriv could not be started";
            return outcome;
        }
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
            outcome.exit_code = WEXITSTATUS(status);
        }
        outcome.output = read_file(output);
        std::filesystem::remove(output);
        return outcome;
    }

private:
    std::filesystem::path program() const { return folder_ / "test_program"; }

    static std::vector<char*> pointers(std::vector<std::string>& strings)
    {
        std::vector<char*> result;
        for (std::string& string : strings) {
            result.push_back(string.data());
        }
        result.push_back(nullptr);
        return result;
    }

    std::filesystem::path folder_;
};

}  // namespace test_support
