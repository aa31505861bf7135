// aliascheck as a child process on large generated inputs: it ends, and its
// maximum resident size is the same within 1.5x for 10 MB and 100 MB of
// each shape, and under 64 MiB; every report format stays within 2x of the
// text form's, on a file of a million warnings as well. Slow: registered
// only with -DALIASCONV_SLOW_TESTS=ON (see tests/CMakeLists.txt).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr long kMiB = 1024;  // ru_maxrss counts KiB

struct ChildRun {
  int status = -1;
  long maxResidentKiB = 0;
};

// Runs aliascheck on path with standard output sent to output, at most
// seconds long, writing format (gcc, json, sarif or diff).
ChildRun RunCheck(const std::string& path, const char* output = "/dev/null", unsigned seconds = 120,
                  const char* format = "gcc") {
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(output, O_WRONLY);
    if (out < 0) _exit(126);
    dup2(out, STDOUT_FILENO);
    alarm(seconds);
    execl(ALIASCHECK_PROGRAM, "aliascheck", "-c", "0", "-f", format, path.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  ChildRun run;
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) == child) {
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.maxResidentKiB = usage.ru_maxrss;
  }
  return run;
}

// A file of about megabytes MB, made of line(i) for i = 0, 1, ...
fs::path Generate(const std::string& name, std::size_t megabytes,
                  const std::function<std::string(std::size_t)>& line) {
  fs::create_directories(ALIASCHECK_RESOURCE_WORK_DIR);
  const fs::path path = fs::path(ALIASCHECK_RESOURCE_WORK_DIR) / name;
  std::ofstream out(path, std::ios::binary);
  std::string block;
  std::size_t written = 0;
  for (std::size_t i = 0; written < megabytes * 1000 * 1000; ++i) {
    block += line(i);
    if (block.size() >= 1 << 20) {
      out << block;
      written += block.size();
      block.clear();
    }
  }
  out << block;
  return path;
}

struct Shape {
  const char* name;
  std::function<std::string(std::size_t)> line;
};

const Shape kShapes[] = {
    {"plain",
     [](std::size_t i) {
       return "user" + std::to_string(i) + ": member" + std::to_string(i) + "@example.com, other\n";
     }},
    {"one-line", [](std::size_t) { return std::string("a, b c: d, e\\, \"f g\" "); }},
    {"words",
     [](std::size_t i) {
       return "user" + std::to_string(i) +
              ": a b c d e f g h i j k l m n o p q r s t u v w x y z\n";
     }},
    {"blank-lines", [](std::size_t) { return std::string("   \t  \n\n# comment\n"); }},
    {"padded-continuation",
     [](std::size_t i) {
       if (i == 0) return std::string("a: b,\n");
       std::string line = std::to_string(i);
       line.insert(0, 1, 'c');
       line.append(",").append(2000, ' ').append("\n");
       return line;
     }},
};

TEST(AliascheckResources, SameMemoryForTenAndHundredMegabytes) {
  for (const Shape& shape : kShapes) {
    long rss[2] = {0, 0};
    int size = 0;
    for (const std::size_t megabytes : {10u, 100u}) {
      const fs::path path = Generate(std::string(shape.name) + ".old", megabytes, shape.line);
      const ChildRun run = RunCheck(path.string());
      fs::remove(path);
      EXPECT_LE(run.status, 1) << shape.name << " " << megabytes << " MB";
      EXPECT_LT(run.maxResidentKiB, 64 * kMiB) << shape.name << " " << megabytes << " MB";
      std::printf("%s %zu MB: max resident %ld KiB\n", shape.name, megabytes, run.maxResidentKiB);
      rss[size++] = run.maxResidentKiB;
    }
    EXPECT_LE(rss[1] * 2, rss[0] * 3)
        << shape.name << ": " << rss[0] << " KiB, then " << rss[1] << " KiB";
  }
}

const char* const kFormats[] = {"json", "sarif", "diff"};

// Each format keeps no finding once written: its memory is the text form's
// within 2x, whatever the count of findings.
TEST(AliascheckResources, EveryFormatWithinTwiceTheTextFormOnAMillionWarnings) {
  // Every line gives blanks-dropped with a fix: a million findings, and a
  // diff whose one hunk runs through the whole file.
  const fs::path path =
      Generate("formats-million.old", 0, [](std::size_t) { return std::string(); });
  {
    std::ofstream out(path, std::ios::binary);
    for (std::size_t n = 1; n <= 1000000; ++n) out << 'a' << n << ": x y\n";
  }
  const ChildRun text = RunCheck(path.string(), "/dev/null", 300);
  EXPECT_EQ(text.status, 1);
  for (const char* format : kFormats) {
    const ChildRun run = RunCheck(path.string(), "/dev/null", 300, format);
    std::printf("%s: max resident %ld KiB, text %ld KiB\n", format, run.maxResidentKiB,
                text.maxResidentKiB);
    EXPECT_EQ(run.status, 1) << format;
    EXPECT_LE(run.maxResidentKiB, 2 * text.maxResidentKiB) << format;
  }
  fs::remove(path);
}

TEST(AliascheckResources, EveryFormatSameMemoryForTenAndHundredMegabytes) {
  const Shape& words = kShapes[2];
  long textRss = 0;
  long rss[std::size(kFormats)] = {};  // at 10 MB
  for (const std::size_t megabytes : {10u, 100u}) {
    const fs::path path = Generate("formats-words.old", megabytes, words.line);
    if (megabytes == 100) textRss = RunCheck(path.string()).maxResidentKiB;
    for (std::size_t f = 0; f < std::size(kFormats); ++f) {
      const ChildRun run = RunCheck(path.string(), "/dev/null", 300, kFormats[f]);
      EXPECT_LE(run.status, 1) << kFormats[f] << " " << megabytes << " MB";
      EXPECT_LT(run.maxResidentKiB, 64 * kMiB) << kFormats[f] << " " << megabytes << " MB";
      std::printf("words %zu MB %s: max resident %ld KiB\n", megabytes, kFormats[f],
                  run.maxResidentKiB);
      if (megabytes == 10) {
        rss[f] = run.maxResidentKiB;
      } else {
        EXPECT_LE(run.maxResidentKiB * 2, rss[f] * 3) << kFormats[f];
        EXPECT_LE(run.maxResidentKiB, 2 * textRss) << kFormats[f];
      }
    }
    fs::remove(path);
  }
}

// The best of three runs of aliascheck on path with args before it, in seconds.
double SecondsOfCheck(const std::string& path, std::vector<const char*> args) {
  double best = 1e9;
  args.insert(args.begin(), "aliascheck");
  args.push_back(path.c_str());
  args.push_back(nullptr);
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
      const int out = open("/dev/null", O_WRONLY);
      if (out < 0) _exit(126);
      dup2(out, STDOUT_FILENO);
      alarm(120);
      execv(ALIASCHECK_PROGRAM, const_cast<char* const*>(args.data()));
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << path;
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// The loop rule is linear: on 200,000 aliases in one chain, and in one
// loop, the check takes at most twice as long as with the rule turned off.
TEST(AliascheckResources, LoopRuleWithinTwiceOfNoneOnTwoHundredThousandAliases) {
  constexpr std::size_t kAliases = 200000;
  for (const bool loop : {false, true}) {
    const fs::path path =
        Generate(loop ? "cycle.old" : "chain.old", 0, [](std::size_t) { return std::string(); });
    {
      std::ofstream out(path, std::ios::binary);
      for (std::size_t n = 0; n < kAliases; ++n) {
        const std::size_t next = loop && n + 1 == kAliases ? 0 : n + 1;
        out << 'a' << n << ": a" << next << '\n';
      }
    }
    const double with = SecondsOfCheck(path.string(), {"-q"});
    const double without = SecondsOfCheck(path.string(), {"-q", "-e", "alias-loop"});
    std::printf("%s: %.3f s with alias-loop, %.3f s without\n", loop ? "cycle" : "chain", with,
                without);
    EXPECT_LE(with, 2 * without + 0.05) << path;
    fs::remove(path);
  }
}

TEST(AliascheckResources, EndsOnEndlessZeroBytes) {
  const ChildRun run = RunCheck("/dev/zero", "/dev/null", 20);
  EXPECT_EQ(run.status, 1);
  EXPECT_LT(run.maxResidentKiB, 64 * kMiB);
}

TEST(AliascheckResources, ReportOnAFullDevice) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const fs::path path = Generate("good.old", 0, [](std::size_t) { return std::string("a: b\n"); });
  const ChildRun run = RunCheck(path.string(), "/dev/full");
  fs::remove(path);
  EXPECT_EQ(run.status, 2);
}

}  // namespace
