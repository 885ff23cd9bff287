// The jobserver client: reading MAKEFLAGS, token traffic, and a real make.
#include "options/jobserver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <gtest/gtest.h>

#include "tests/support/scratch_dir.h"

namespace {

const char NOT_AVAILABLE[] = "jobserver is not available: ";
const char CANNOT_ACCESS[] =
    "jobserver is not available: cannot access %<--jobserver-auth=%> file descriptors";

// Replaces every "{R}", "{W}" and "{C}" in TEXT with the given numbers, and
// "{R+2^32}" and "{W+2^32}" with numbers that wrap to R and W in 32 bits.
std::string fill(std::string text, int r, int w, int c) {
  const std::pair<const char *, long long> slots[] = {{"{R}", r},
                                                      {"{W}", w},
                                                      {"{C}", c},
                                                      {"{R+2^32}", r + (1LL << 32)},
                                                      {"{W+2^32}", w + (1LL << 32)}};
  for (const auto &slot : slots)
    for (size_t at; (at = text.find(slot.first)) != std::string::npos;)
      text.replace(at, strlen(slot.first), std::to_string(slot.second));
  return text;
}

// A pipe whose two ends stand for Make's descriptors, and one number that
// is certainly closed.
class JobserverFlags : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds), 0);
    int spare[2];
    ASSERT_EQ(pipe(spare), 0);
    closed_fd = spare[1];
    close(spare[0]);
    close(spare[1]);
  }
  void TearDown() override {
    close(fds[0]);
    close(fds[1]);
    unsetenv("MAKEFLAGS");
  }
  int fds[2];
  int closed_fd;
};

struct flags_case {
  const char *makeflags; // null: MAKEFLAGS unset
  bool active;
  const char *cleaned;
  const char *error;
  const char *fifo_path;
};

TEST_F(JobserverFlags, ReadsMakeflags) {
  const flags_case cases[] = {
      {nullptr, false, "",
       "jobserver is not available: %<MAKEFLAGS%> environment variable is unset", ""},
      {" -j4", false, "",
       "jobserver is not available: %<--jobserver-auth=%> is not present in "
       "%<MAKEFLAGS%>",
       ""},
      {" -j4 --jobserver-auth={R},{W}", true, "", "", ""},
      {" -j4 --jobserver-auth={R},{C}", false, "MAKEFLAGS= -j4 ", CANNOT_ACCESS, ""},
      {" -j4 --jobserver-auth={C},{W}", false, "MAKEFLAGS= -j4 ", CANNOT_ACCESS, ""},
      // The fifo form is not checked here: it is opened on connecting.
      {"--jobserver-auth=fifo:/tmp/js -O", true, "", "", "/tmp/js"},
      {"-j2 --jobserver-auth=fifo:/nonexistent/pipe", true, "", "", "/nonexistent/pipe"},
      // Only the last word counts, whichever form the earlier one had.
      {"--jobserver-auth={C},{C} --jobserver-auth={R},{W}", true, "", "", ""},
      {"--jobserver-auth={R},{W} --jobserver-auth={C},{C}", false,
       "MAKEFLAGS=--jobserver-auth={R},{W} ", CANNOT_ACCESS, ""},
      {"--jobserver-auth=fifo:/a --jobserver-auth={R},{W}", true, "", "", ""},
      // Descriptor 0 is standard input, never Make's pipe.
      {"--jobserver-auth=0,1", false, "MAKEFLAGS=", CANNOT_ACCESS, ""},
      {"--jobserver-auth={R}", false, "MAKEFLAGS=", CANNOT_ACCESS, ""},
      {"--jobserver-auth=", false, "MAKEFLAGS=", CANNOT_ACCESS, ""},
      {"-j2 --jobserver-auth=-1,-1 --foo", false, "MAKEFLAGS=-j2  --foo", CANNOT_ACCESS,
       ""},
      // Numbers past an int name no descriptor, whatever they wrap to.
      {"-j2 --jobserver-auth={R+2^32},{W+2^32}", false, "MAKEFLAGS=-j2 ", CANNOT_ACCESS,
       ""},
      {"--jobserver-auth={R},{W+2^32}", false, "MAKEFLAGS=", CANNOT_ACCESS, ""},
      {"--jobserver-auth=99999999999999999999,{W}", false, "MAKEFLAGS=", CANNOT_ACCESS,
       ""},
  };
  for (const flags_case &c : cases) {
    std::string flags = c.makeflags ? fill(c.makeflags, fds[0], fds[1], closed_fd) : "";
    SCOPED_TRACE(c.makeflags ? flags : "(unset)");
    if (c.makeflags)
      setenv("MAKEFLAGS", flags.c_str(), 1);
    else
      unsetenv("MAKEFLAGS");
    jobserver_info info;
    EXPECT_EQ(info.active, c.active);
    EXPECT_EQ(info.cleaned_makeflags, fill(c.cleaned, fds[0], fds[1], closed_fd));
    EXPECT_EQ(info.error_text, c.error);
    EXPECT_EQ(info.fifo_path, c.fifo_path);
    EXPECT_FALSE(info.connected);
    if (c.active && !*c.fifo_path) {
      EXPECT_EQ(info.read_fd, fds[0]);
      EXPECT_EQ(info.write_fd, fds[1]);
    } else {
      EXPECT_EQ(info.read_fd, -1);
      EXPECT_EQ(info.write_fd, -1);
    }
    EXPECT_EQ(info.fifo_fd, -1);
    if (!c.active)
      EXPECT_EQ(info.error_text.compare(0, strlen(NOT_AVAILABLE), NOT_AVAILABLE), 0);
  }
}

TEST_F(JobserverFlags, TokensThroughDescriptors) {
  // Make's pipe is shared by every job; our end must not block.
  fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  setenv("MAKEFLAGS", fill("-j3 --jobserver-auth={R},{W}", fds[0], fds[1], 0).c_str(), 1);
  jobserver_info info;
  ASSERT_TRUE(info.active);
  info.connect();
  EXPECT_TRUE(info.connected);
  EXPECT_FALSE(info.get_token());
  info.return_token();
  info.return_token();
  EXPECT_TRUE(info.get_token());
  EXPECT_TRUE(info.get_token());
  EXPECT_FALSE(info.get_token());
  info.return_token();
  char byte = 0;
  ASSERT_EQ(read(fds[0], &byte, 1), 1);
  EXPECT_EQ(byte, 'G');
  info.disconnect();
  EXPECT_TRUE(info.connected);
}

TEST(Jobserver, TokensThroughFifo) {
  ScratchDir dir;
  std::string path = dir.at("fifo");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  setenv("MAKEFLAGS", ("-j2 --jobserver-auth=fifo:" + path + " -Otarget").c_str(), 1);
  jobserver_info info;
  ASSERT_TRUE(info.active);
  EXPECT_EQ(info.fifo_path, path);
  info.connect();
  ASSERT_GE(info.fifo_fd, 0);
  EXPECT_FALSE(info.get_token());
  info.return_token();
  EXPECT_TRUE(info.get_token());
  EXPECT_FALSE(info.get_token());
  info.disconnect();
  EXPECT_EQ(info.fifo_fd, -1);
  unsetenv("MAKEFLAGS");
}

TEST(JobserverDeath, BrokenDescriptorsAreInternalErrors) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  setenv("MAKEFLAGS", fill("--jobserver-auth={R},{W}", fds[0], fds[1], 0).c_str(), 1);
  jobserver_info info;
  unsetenv("MAKEFLAGS");
  ASSERT_TRUE(info.active);
  close(fds[0]);
  close(fds[1]);
  // A read failing for any reason but "would block" is a broken jobserver.
  EXPECT_EXIT(info.get_token(), testing::KilledBySignal(SIGABRT),
              "internal compiler error");
  EXPECT_EXIT(info.return_token(), testing::KilledBySignal(SIGABRT),
              "internal compiler error");
  info.fifo_path = "/nonexistent/fifo";
  info.fifo_fd = -1;
  EXPECT_EXIT(info.disconnect(), testing::KilledBySignal(SIGABRT),
              "internal compiler error");
}

// GNU make keeps the jobserver open only for recipe lines marked "+"; the
// other lines inherit MAKEFLAGS with descriptors that are closed.
TEST(Jobserver, UnderRealMake) {
  ScratchDir dir;
  const std::string &d = dir.path;
  {
    std::ofstream makefile(d + "/Makefile");
    makefile << "all: plus plain\n"
             << "plus:\n\t+@" << JOBSERVER_PROBE << " > plus.txt\n"
             << "plain:\n\t@" << JOBSERVER_PROBE << " > plain.txt\n";
  }
  unsetenv("MAKEFLAGS");
  unsetenv("MFLAGS");
  unsetenv("MAKELEVEL");
  // Newer makes hand out a named pipe unless asked for descriptors; older
  // ones know only descriptors and refuse the option before running anything.
  std::string command = "(make --jobserver-style=pipe -s -j2 -C " + d +
                        " || make -s -j2 -C " + d + ") > /dev/null 2>&1";
  ASSERT_EQ(system(command.c_str()), 0);

  std::string plus = read_file(d + "/plus.txt");
  EXPECT_NE(plus.find("active=1\ncleaned=\nerror=\n"), std::string::npos) << plus;

  std::string plain = read_file(d + "/plain.txt");
  EXPECT_NE(plain.find("active=0\n"), std::string::npos) << plain;
  EXPECT_NE(plain.find(std::string("error=") + CANNOT_ACCESS + "\n"), std::string::npos)
      << plain;
  // Make's own flags stay; only the jobserver word goes.
  size_t cleaned = plain.find("cleaned=MAKEFLAGS=");
  ASSERT_NE(cleaned, std::string::npos) << plain;
  std::string value = plain.substr(cleaned, plain.find('\n', cleaned) - cleaned);
  EXPECT_EQ(value.find("--jobserver-auth"), std::string::npos) << value;
  EXPECT_NE(value.find("j2"), std::string::npos) << value;
}

} // namespace
