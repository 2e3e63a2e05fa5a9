#include "stats/io/internal/exported_variable_list.h"

#include <limits>
#include <memory>
#include <string>
#include <thread>

#include "base/mutex.h"
#include "base/notification.h"
#include "iobuffer/iobuffer.h"
#include "stats/io/public/expvar.h"
#include "testing/log_lines.h"
#include "testing/test.h"

namespace {

// The print form of one name, and whether it was found.
std::string PrintOf(StringPiece name, bool* found = nullptr,
                    ExportedVariableList::EmitChoice e = ExportedVariableList::EMIT_VALUES) {
  IOBuffer out(1024, 16, 0);
  const bool ok = ExportedVariableList::Print(name, &out, e);
  if (found != nullptr) *found = ok;
  return out.ReadAtMost(-1).ToString();
}

template <typename T>
std::string ValueText(T value) {
  IOBuffer out(1024, 16, 0);
  WriteExportedValue(&out, value);
  return out.ReadAtMost(-1).ToString();
}

long long g_getter_value = 7;
long long Getter() { return g_getter_value; }

}  // namespace

TEST_CASE("an exported variable prints its current value by name until it is destroyed") {
  long long requests = 3;
  Mutex mu;
  {
    ExportedVariable<long long> v("test-requests", &mu, &requests);
    EXPECT_EQ(PrintOf("test-requests"), "3\n");
    {
      MutexLock l(&mu);
      requests = -5;
    }
    bool found = false;
    EXPECT_EQ(PrintOf("test-requests", &found), "-5\n");
    EXPECT(found);
  }
  bool found = true;
  EXPECT_EQ(PrintOf("test-requests", &found), "");
  EXPECT_FALSE(found);
}

TEST_CASE("a getter variable calls the function at each print") {
  ExportedVariable<long long> v("test-getter", nullptr, &Getter);
  EXPECT_EQ(PrintOf("test-getter"), "7\n");
  g_getter_value = 8;
  EXPECT_EQ(PrintOf("test-getter"), "8\n");
}

TEST_CASE("values are written in the /varz value forms") {
  EXPECT_EQ(ValueText(true), "1");
  EXPECT_EQ(ValueText(false), "0");
  EXPECT_EQ(ValueText(-5LL), "-5");
  EXPECT_EQ(ValueText(std::numeric_limits<unsigned long>::max()), "18446744073709551615");
  EXPECT_EQ(ValueText(0.1), "0.1");
  EXPECT_EQ(ValueText(1.0 / 3), "0.333333333333");
  EXPECT_EQ(ValueText(1e20), "1e+20");
  const struct {
    const char* text;
    const char* written;
  } strings[] = {
      {"abc", "abc"},
      {"a b", "\"a b\""},
      {"a\"b", "ab"},
      {"say \"x\"", "\"say x\""},
      {"a\tb", "\"a\tb\""},
      {"", ""},
  };
  for (const auto& s : strings) {
    CAPTURE(s.text);
    EXPECT_EQ(ValueText(std::string(s.text)), s.written);
  }
  EXPECT_EQ(ValueText(static_cast<const char*>(nullptr)), "(null)");
}

TEST_CASE("names are stored with the label block last") {
  const struct {
    const char* name;
    const char* canonical;
  } cases[] = {
      {"a{b}c", "ac{b}"}, {"x{a}y{b}z", "xz{a}y{b}"}, {"a{b}", "a{b}"},
      {"a}b{c", "a}b{c"}, {"plain", "plain"},         {"a{b", "a{b"},
  };
  for (const auto& c : cases) {
    CAPTURE(c.name);
    EXPECT_EQ(ExportedVariableList::CanonicalizeName(c.name), c.canonical);
  }
  int value = 1;
  ExportedVariable<int> v("test-a{b}c", nullptr, &value);
  EXPECT_EQ(v.name(), "test-ac{b}");
  EXPECT_EQ(v.raw_name(), "test-ac");
  EXPECT_EQ(PrintOf("test-a{b}c"), "1\n");
}

TEST_CASE("hidden variables answer by name and are listed by the name hidden") {
  const struct {
    const char* name;
    bool hidden;
  } cases[] = {{"hidden", true}, {"hidden-build-id", true}, {"hidde", false},
               {"Hidden-x", false}, {"x-hidden", false}};
  for (const auto& c : cases) {
    CAPTURE(c.name);
    EXPECT_EQ(ExportedVariableList::IsHidden(c.name), c.hidden);
  }
  int value = 4;
  ExportedVariable<int> v("hidden-test-value", nullptr, &value);
  EXPECT_EQ(PrintOf("hidden-test-value"), "4\n");
  bool found = false;
  const std::string names = PrintOf("hidden", &found);
  EXPECT(found);
  EXPECT_NE(names.find("hidden-test-value"), std::string::npos);
}

TEST_CASE("of two variables of one name the newer answers, then the older again") {
  int first = 1, second = 2;
  ExportedVariable<int> a("test-twice", nullptr, &first);
  {
    ExportedVariable<int> b("test-twice", nullptr, &second);
    EXPECT_EQ(PrintOf("test-twice"), "2\n");
  }
  EXPECT_EQ(PrintOf("test-twice"), "1\n");
}

TEST_CASE("a docstring without its marker is dropped with an ERROR line") {
  testing::LogLines log;
  int value = 0;
  ExportedVariable<int> plain("test-doc-plain", nullptr, &value, "no marker");
  EXPECT(plain.docstring() == nullptr);
  EXPECT_EQ(log.Count("/varz docstrings should be created with the EV_DOC macro.  Ignoring "
                      "test-doc-plain: \"no marker\""),
            1);
  ExportedVariable<int> marked("test-doc-marked", nullptr, &value, EV_DOC("Counts things."));
  EXPECT_EQ(std::string(marked.docstring()), "Counts things.");
  EXPECT_EQ(PrintOf("test-doc-marked", nullptr, ExportedVariableList::EMIT_DOCSTRINGS),
            "\"Counts things.\"\n");
}

TEST_CASE("a variable being printed is destroyed only after its print returns") {
  Notification printing, release;
  struct Slow : public ExportedVariableList {
    Slow(Notification* printing, Notification* release)
        : ExportedVariableList("test-slow", nullptr, nullptr), printing_(printing),
          release_(release) {
      Initialize();
    }
    ~Slow() override { Destroy(); }
    void PrintMe(IOBuffer* out) override {
      printing_->Notify();
      release_->WaitForNotification();
      out->WriteString("done");
    }
    Notification* printing_;
    Notification* release_;
  };
  auto slow = std::make_unique<Slow>(&printing, &release);
  std::string printed;
  std::thread printer([&] { printed = PrintOf("test-slow"); });
  printing.WaitForNotification();
  std::thread destroyer([&] { slow.reset(); });
  release.Notify();
  destroyer.join();
  printer.join();
  EXPECT_EQ(printed, "done\n");
  EXPECT_EQ(PrintOf("test-slow"), "");
}
