// The temporary directory's choice and the creation of temporary files.
// The choice is kept for the whole process, so every case that calls it
// runs in a child of its own.
#include "support/temp_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/child_result.h"
#include "tests/support/scratch_dir.h"

namespace {

// Run under strace by ExclusiveCreation below: the program makes one
// temporary file and ends before any test runs.
[[maybe_unused]] const int trace_helper = [] {
  if (getenv("TOLVAR_TRACE_TEMP_FILE")) {
    free(make_temp_file(".t"));
    _exit(0);
  }
  return 0;
}();

void set_or_unset(const char *name, const char *value) {
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

bool usable(const char *dir) {
  struct stat st;
  return stat(dir, &st) == 0 && S_ISDIR(st.st_mode) &&
         access(dir, R_OK | W_OK | X_OK) == 0;
}

// Runs as an unprivileged user, so that the permission checks apply.
TEST(ChooseTmpdir, TakesTheFirstUsableCandidate) {
  ScratchDir scratch;
  namespace fs = std::filesystem;
  for (const char *name : {"a", "b", "c"}) {
    fs::create_directories(scratch.at(name));
    fs::permissions(scratch.at(name), fs::perms(0777));
  }
  fs::create_directories(scratch.at("read-only"));
  fs::permissions(scratch.at("read-only"), fs::perms(0555));
  fs::create_directories(scratch.at("unsearchable"));
  fs::permissions(scratch.at("unsearchable"), fs::perms(0666));
  scratch.write("file", "");

  const std::string a = scratch.at("a"), b = scratch.at("b"), c = scratch.at("c");
  const std::string file = scratch.at("file"), missing = scratch.at("missing");
  const std::string read_only = scratch.at("read-only");
  const std::string unsearchable = scratch.at("unsearchable");
  const std::string a_slash = a + "/";
  const struct {
    const char *tmpdir, *tmp, *temp;
    std::string expected;
  } cases[] = {
      {a.c_str(), b.c_str(), c.c_str(), a + "/"},
      {nullptr, b.c_str(), c.c_str(), b + "/"},
      {"", nullptr, c.c_str(), c + "/"},
      {missing.c_str(), missing.c_str(), c.c_str(), c + "/"},
      {file.c_str(), b.c_str(), nullptr, b + "/"},
      {read_only.c_str(), b.c_str(), nullptr, b + "/"},
      {unsearchable.c_str(), nullptr, c.c_str(), c + "/"},
      // The '/' is added even after one that is there.
      {a_slash.c_str(), nullptr, nullptr, a + "//"},
  };
  // The candidates are judged as another user would; a TMPDIR closed to
  // others (mktemp -d makes it 0700) leaves that user nothing to judge.
  if (child_result([&] {
        drop_root();
        return std::string(access(a.c_str(), W_OK | X_OK) == 0 ? "open" : "closed");
      }) != "open")
    GTEST_SKIP() << "the scratch directory's parents are closed to other users";
  for (const auto &t : cases) {
    std::string got = child_result([&] {
      drop_root();
      set_or_unset("TMPDIR", t.tmpdir);
      set_or_unset("TMP", t.tmp);
      set_or_unset("TEMP", t.temp);
      return std::string(choose_tmpdir());
    });
    EXPECT_EQ(got, t.expected) << (t.tmpdir ? t.tmpdir : "<unset>") << " "
                               << (t.tmp ? t.tmp : "<unset>") << " "
                               << (t.temp ? t.temp : "<unset>");
  }

  // Without a usable variable, the system's directories, each with one '/'
  // after it, else ".".
  std::string got = child_result([&] {
    drop_root();
    set_or_unset("TMPDIR", file.c_str());
    unsetenv("TMP");
    unsetenv("TEMP");
    std::string expected = usable("/var/tmp/") ? "/var/tmp/"
                           : usable("/tmp")    ? "/tmp/"
                                               : "./";
    return std::string(choose_tmpdir()) + " " + expected;
  });
  std::string first = got.substr(0, got.find(' '));
  EXPECT_EQ(first + " " + first, got);
}

TEST(ChooseTmpdir, KeepsItsFirstChoice) {
  ScratchDir a, b;
  std::string got = child_result([&] {
    setenv("TMPDIR", a.path.c_str(), 1);
    const char *first = choose_tmpdir();
    setenv("TMPDIR", b.path.c_str(), 1);
    const char *second = choose_tmpdir();
    return std::string(first) + (first == second ? " same" : " moved");
  });
  EXPECT_EQ(got, a.path + "/ same");
}

// Each call's name, relative to the directory, and the mode it has.
TEST(MakeTempFile, CreatesAnEmptyPrivateFileWithTheGivenAffixes) {
  ScratchDir dir;
  std::string got = child_result([&] {
    setenv("TMPDIR", dir.path.c_str(), 1);
    // Whatever the creation mask allows, only the owner may read the file.
    umask(0);
    std::string out;
    char *names[] = {make_temp_file(".o"), make_temp_file(nullptr), make_temp_file(""),
                     make_temp_file_with_prefix("rsp-", ".args"),
                     make_temp_file_with_prefix(nullptr, ".s")};
    for (char *name : names) {
      struct stat st;
      if (stat(name, &st) != 0)
        return std::string("missing ") + name;
      char line[64];
      snprintf(line, sizeof line, " %o %lld\n", unsigned(st.st_mode),
               (long long)st.st_size);
      out += std::string(name).substr(dir.path.size()) + line;
      free(name);
    }
    return out;
  });

  // "/ccXXXXXX.o 100600 0" with the X replaced.
  const char *shapes[] = {"/cc??????.o", "/cc??????", "/cc??????", "/rsp-??????.args",
                          "/cc??????.s"};
  size_t pos = 0;
  for (const char *shape : shapes) {
    size_t end = got.find('\n', pos);
    ASSERT_NE(end, std::string::npos) << got;
    std::string line = got.substr(pos, end - pos);
    pos = end + 1;
    std::string name = line.substr(0, line.find(' '));
    EXPECT_EQ(line.substr(name.size()), " 100600 0") << line;
    ASSERT_EQ(name.size(), strlen(shape)) << line;
    for (size_t i = 0; i < name.size(); ++i) {
      if (shape[i] == '?')
        EXPECT_TRUE(isalnum((unsigned char)name[i])) << line;
      else
        EXPECT_EQ(name[i], shape[i]) << line;
    }
    EXPECT_EQ(name.find("XXXXXX"), std::string::npos) << line;
  }
}

TEST(MakeTempFile, GivesADifferentFileEachTime) {
  ScratchDir dir;
  std::string got = child_result([&] {
    setenv("TMPDIR", dir.path.c_str(), 1);
    std::string out;
    for (int i = 0; i < 500; ++i) {
      char *name = make_temp_file(".c");
      out += std::string(name) + "\n";
      free(name);
    }
    return out;
  });
  std::set<std::string> names;
  size_t start = 0, end;
  while ((end = got.find('\n', start)) != std::string::npos) {
    names.insert(got.substr(start, end - start));
    start = end + 1;
  }
  EXPECT_EQ(names.size(), 500u);
  size_t files = 0;
  for (const auto &entry : std::filesystem::directory_iterator(dir.path)) {
    EXPECT_TRUE(names.count(entry.path().string())) << entry.path();
    ++files;
  }
  EXPECT_EQ(files, 500u);
}

// The file must be made by an exclusive create, never by opening a name
// that someone else could have placed there first.
TEST(MakeTempFile, ExclusiveCreation) {
  if (system("strace -V >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "strace is not installed";
  ScratchDir dir;
  std::string log = dir.at("trace.log");
  std::string command = "TOLVAR_TRACE_TEMP_FILE=1 TMPDIR=" + dir.path +
                        " strace -f -qq -e trace=open,openat,creat -o " + log +
                        " /proc/" + std::to_string(getpid()) + "/exe";
  if (system(command.c_str()) != 0)
    GTEST_SKIP() << "cannot trace here: " << command;

  std::string trace = read_file(log);
  std::string created;
  size_t start = 0, end;
  while ((end = trace.find('\n', start)) != std::string::npos) {
    std::string line = trace.substr(start, end - start);
    start = end + 1;
    if (line.find(dir.path + "/cc") != std::string::npos)
      created += line + "\n";
  }
  ASSERT_FALSE(created.empty()) << trace;
  EXPECT_NE(created.find("O_CREAT|O_EXCL"), std::string::npos) << created;
  EXPECT_NE(created.find(", 0600)"), std::string::npos) << created;
}

void say_exit_hooks_ran() { fputs("exit hooks ran\n", stderr); }

// The directory gone between the choice and the creation: the message,
// then the exit hooks (a driver's deletion of its files) and status 1.
// No room for a file is the user's situation, not a crash.
TEST(MakeTempFileDeathTest, ExitsWithStatusOneWhenTheFileCannotBeMade) {
  ScratchDir dir;
  std::string gone = dir.at("gone");
  EXPECT_EXIT(
      {
        std::filesystem::create_directory(gone);
        setenv("TMPDIR", gone.c_str(), 1);
        choose_tmpdir();
        std::filesystem::remove(gone);
        atexit(say_exit_hooks_ran);
        make_temp_file(".o");
      },
      testing::ExitedWithCode(1),
      "Cannot create temporary file in " + gone +
          "/: No such file or directory\nexit hooks ran\n");
}

// The same for a caller with an error return of its own: null with errno
// set, nothing printed, and the program goes on.
TEST(MakeTempFile, OrNullReturnsTheErrorWhenTheFileCannotBeMade) {
  ScratchDir dir;
  std::string gone = dir.at("gone");
  ChildOutput out = run_in_child(
      [&] {
        std::filesystem::create_directory(gone);
        setenv("TMPDIR", gone.c_str(), 1);
        choose_tmpdir();
        std::filesystem::remove(gone);
        errno = 0;
        char *name = make_temp_file_or_null(".o");
        return std::string(name ? name : "null") + ": " + strerror(errno) + "\n";
      },
      true);
  EXPECT_TRUE(WIFEXITED(out.status) && WEXITSTATUS(out.status) == 0) << out.status;
  EXPECT_EQ(out.text, "null: No such file or directory\n");
}

} // namespace
