// Descriptor pool: building files from records, errors and rollback, name
// resolution, lookups over underlays and databases, the generated pool.

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "net/proto2/internal/descriptor.pb.h"
#include "net/proto2/internal/descriptor_tables.h"
#include "net/proto2/io/public/tokenizer.h"
#include "net/proto2/public/descriptor.h"
#include "net/proto2/public/descriptor_database.h"
#include "testing/death.h"
#include "testing/locale.h"
#include "testing/log_lines.h"
#include "testing/test.h"

namespace proto2 {
namespace {

using Label = FieldDescriptorProto::Label;
using Type = FieldDescriptorProto::Type;

FieldDescriptorProto* AddField(DescriptorProto* m, const std::string& name, int number,
                               Type type, Label label = FieldDescriptorProto::LABEL_OPTIONAL,
                               const std::string& type_name = "") {
  FieldDescriptorProto* f = m->add_field();
  f->set_name(name);
  f->set_number(number);
  f->set_type(type);
  f->set_label(label);
  if (!type_name.empty()) f->set_type_name(type_name);
  return f;
}

FileDescriptorProto File(const std::string& name, const std::string& package = "") {
  FileDescriptorProto file;
  file.set_name(name);
  if (!package.empty()) file.set_package(package);
  return file;
}

struct Error {
  std::string element;
  DescriptorPool::ErrorCollector::ErrorLocation location;
  std::string message;
};

class Collector : public DescriptorPool::ErrorCollector {
 public:
  void AddError(const std::string& filename, const std::string& element_name,
                const Message* descriptor, ErrorLocation location,
                const std::string& message) override {
    (void)filename;
    (void)descriptor;
    errors.push_back({element_name, location, message});
  }
  void AddWarning(const std::string& filename, const std::string& element_name,
                  const Message* descriptor, ErrorLocation location,
                  const std::string& message) override {
    (void)filename;
    (void)descriptor;
    warnings.push_back({element_name, location, message});
  }
  std::string Text() const {
    std::string out;
    for (const Error& e : errors) out += e.element + ": " + e.message + "\n";
    return out;
  }
  std::vector<Error> errors;
  std::vector<Error> warnings;
};

TEST_CASE("SyntaxName names the three syntaxes") {
  EXPECT_EQ(std::string(FileDescriptor::SyntaxName(FileDescriptor::SYNTAX_UNKNOWN)), "unknown");
  EXPECT_EQ(std::string(FileDescriptor::SyntaxName(FileDescriptor::SYNTAX_PROTO2)), "proto2");
  EXPECT_EQ(std::string(FileDescriptor::SyntaxName(FileDescriptor::SYNTAX_PROTO3)), "proto3");
}

TEST_CASE("case-insensitive names treat dots as underscores") {
  CaseInsensitiveComparison equal;
  CaseInsensitiveHash hash;
  EXPECT(equal("Foo.Bar", "foo_bar"));
  EXPECT_EQ(hash("Foo.Bar"), hash("foo_bar"));
  EXPECT_FALSE(equal("foo", "foo_"));
  EXPECT_FALSE(equal("foo_", "foo"));
}

TEST_CASE("an outer rollback undoes an inner committed checkpoint") {
  DescriptorPool::Tables tables;
  EXPECT_EQ(tables.AllocateBytes(0), nullptr);
  const std::string* kept = tables.AllocateString("kept");
  REQUIRE(tables.AddSymbol(*kept, Symbol::Package(nullptr)));
  tables.AddCheckpoint();
  const std::string* outer = tables.AllocateString("outer");
  REQUIRE(tables.AddSymbol(*outer, Symbol::Package(nullptr)));
  tables.AddCheckpoint();
  const std::string* inner = tables.AllocateString("inner");
  REQUIRE(tables.AddSymbol(*inner, Symbol::Package(nullptr)));
  EXPECT_FALSE(tables.AddSymbol(*inner, Symbol()));
  tables.ClearLastCheckpoint();
  EXPECT_EQ(tables.FindSymbol("inner").type, Symbol::PACKAGE);
  tables.RollbackToLastCheckpoint();
  EXPECT(tables.FindSymbol("inner").IsNull());
  EXPECT(tables.FindSymbol("outer").IsNull());
  EXPECT_EQ(tables.FindSymbol("kept").type, Symbol::PACKAGE);
  EXPECT_DEATH(tables.ClearLastCheckpoint(), "Check failed: !checkpoints_.empty() ");
}

TEST_CASE("built elements report their indexes, packing and ranges") {
  FileDescriptorProto p3 = File("p3.proto", "p");
  p3.set_syntax("proto3");
  DescriptorProto* m = p3.add_message_type();
  m->set_name("M");
  AddField(m, "a", 1, FieldDescriptorProto::TYPE_INT32, FieldDescriptorProto::LABEL_REPEATED);
  AddField(m, "b", 2, FieldDescriptorProto::TYPE_INT32, FieldDescriptorProto::LABEL_REPEATED)
      ->mutable_options()
      ->set_packed(false);
  AddField(m, "c", 3, FieldDescriptorProto::TYPE_STRING, FieldDescriptorProto::LABEL_REPEATED);
  for (const char* n : {"N0", "N1", "N2"}) m->add_nested_type()->set_name(n);
  FileDescriptorProto p2 = File("p2.proto", "q");
  DescriptorProto* m2 = p2.add_message_type();
  m2->set_name("M");
  AddField(m2, "a", 1, FieldDescriptorProto::TYPE_INT32, FieldDescriptorProto::LABEL_REPEATED);
  DescriptorProto::ExtensionRange* range = m2->add_extension_range();
  range->set_start(100);
  range->set_end(200);

  DescriptorPool pool;
  const FileDescriptor* f3 = pool.BuildFile(p3);
  const FileDescriptor* f2 = pool.BuildFile(p2);
  REQUIRE(f3 != nullptr);
  REQUIRE(f2 != nullptr);
  const Descriptor* d3 = f3->message_type(0);
  EXPECT(d3->field(0)->is_packed());
  EXPECT_FALSE(d3->field(1)->is_packed());
  EXPECT_FALSE(d3->field(2)->is_packed());
  EXPECT_FALSE(f2->message_type(0)->field(0)->is_packed());
  EXPECT_EQ(d3->nested_type(2)->index(), 2);
  EXPECT_EQ(d3->field(1)->index(), 1);
  EXPECT_EQ(d3->nested_type(1)->full_name(), "p.M.N1");
  const Descriptor* d2 = f2->message_type(0);
  EXPECT(d2->IsExtensionNumber(100));
  EXPECT(d2->IsExtensionNumber(199));
  EXPECT_FALSE(d2->IsExtensionNumber(200));
  EXPECT_EQ(d2->field(0)->camelcase_name(), "a");
}

TEST_CASE("FindAllExtensions lists extensions in ascending number") {
  FileDescriptorProto file = File("ext.proto", "e");
  DescriptorProto* m = file.add_message_type();
  m->set_name("Base");
  m->add_extension_range()->set_start(1);
  m->mutable_extension_range(0)->set_end(2000);
  for (int number : {5, 1000, 100}) {
    FieldDescriptorProto* ext = file.add_extension();
    ext->set_name("x" + std::to_string(number));
    ext->set_number(number);
    ext->set_type(FieldDescriptorProto::TYPE_INT32);
    ext->set_label(FieldDescriptorProto::LABEL_OPTIONAL);
    ext->set_extendee(".e.Base");
  }
  DescriptorPool pool;
  const FileDescriptor* f = pool.BuildFile(file);
  REQUIRE(f != nullptr);
  std::vector<const FieldDescriptor*> found;
  pool.FindAllExtensions(f->message_type(0), &found);
  REQUIRE(found.size() == 3);
  EXPECT_EQ(found[0]->number(), 5);
  EXPECT_EQ(found[1]->number(), 100);
  EXPECT_EQ(found[2]->number(), 1000);
  EXPECT_EQ(f->extension(1)->index(), 1);  // its place in the file, not the extendee
  EXPECT_EQ(pool.FindExtensionByNumber(f->message_type(0), 100), found[1]);
  EXPECT_EQ(pool.FindFieldByName("e.x100"), nullptr);
  EXPECT_EQ(pool.FindExtensionByName("e.x100"), found[1]);
}

TEST_CASE("builder errors carry their exact texts and locations") {
  using EC = DescriptorPool::ErrorCollector;
  struct Case {
    const char* what;
    std::vector<FileDescriptorProto> before;
    FileDescriptorProto file;
    std::string element;
    EC::ErrorLocation location;
    std::string message;
  };
  FileDescriptorProto dup = File("dup.proto", "p");
  dup.add_message_type()->set_name("M");
  dup.add_message_type()->set_name("M");

  FileDescriptorProto imports = File("a.proto");
  imports.add_dependency("b.proto");

  FileDescriptorProto defines_x = File("x.proto", "p");
  defines_x.add_message_type()->set_name("X");
  FileDescriptorProto uses_x = File("u.proto", "p");
  AddField(uses_x.add_message_type(), "f", 1, FieldDescriptorProto::TYPE_MESSAGE,
           FieldDescriptorProto::LABEL_OPTIONAL, "X");
  uses_x.mutable_message_type(0)->set_name("U");

  FileDescriptorProto reserved = File("r.proto");
  reserved.add_message_type()->set_name("R");
  AddField(reserved.mutable_message_type(0), "f", 19000, FieldDescriptorProto::TYPE_INT32);

  FileDescriptorProto bad_syntax = File("s.proto");
  bad_syntax.set_syntax("proto4");

  FileDescriptorProto same_name = File("x.proto", "other");

  const Case kCases[] = {
      {"duplicate message", {}, dup, "p.M", EC::NAME, "\"M\" is already defined in \"p\"."},
      {"file name taken",
       {defines_x},
       same_name,
       "x.proto",
       EC::OTHER,
       "A file with this name is already in the pool."},
      {"missing import", {}, imports, "a.proto", EC::OTHER, "Import \"b.proto\" has not been loaded."},
      {"not imported",
       {defines_x},
       uses_x,
       "p.U.f",
       EC::TYPE,
       "\"p.X\" seems to be defined in \"x.proto\", which is not imported by \"u.proto\".  To use "
       "it here, please add the necessary import."},
      {"reserved number",
       {},
       reserved,
       "R.f",
       EC::NUMBER,
       "Field numbers 19000 through 19999 are reserved for the protocol message library "
       "implementation."},
      {"syntax", {}, bad_syntax, "s.proto", EC::OTHER, "Unrecognized syntax: proto4"},
  };
  for (const Case& c : kCases) {
    CAPTURE(c.what);
    DescriptorPool pool;
    for (const FileDescriptorProto& f : c.before) REQUIRE(pool.BuildFile(f) != nullptr);
    Collector collector;
    EXPECT_EQ(pool.BuildFileCollectingErrors(c.file, &collector), nullptr);
    REQUIRE(collector.errors.size() == 1);
    EXPECT_EQ(collector.errors[0].element, c.element);
    EXPECT_EQ(collector.errors[0].location, c.location);
    EXPECT_EQ(collector.errors[0].message, c.message);
  }
}

TEST_CASE("without a collector errors are logged under the file's header") {
  FileDescriptorProto file = File("bad.proto");
  file.add_dependency("gone.proto");
  DescriptorPool pool;
  testing::LogLines log;
  EXPECT_EQ(pool.BuildFile(file), nullptr);
  EXPECT_EQ(log.Count("Invalid proto descriptor for file \"bad.proto\":"), 1);
  EXPECT_EQ(log.Count("  bad.proto: Import \"gone.proto\" has not been loaded."), 1);
}

TEST_CASE("a failed build leaves nothing behind and the same record builds once") {
  FileDescriptorProto bad = File("f.proto", "pkg");
  DescriptorProto* m = bad.add_message_type();
  m->set_name("M");
  AddField(m, "ok", 1, FieldDescriptorProto::TYPE_INT32);
  AddField(m, "broken", 2, FieldDescriptorProto::TYPE_MESSAGE,
           FieldDescriptorProto::LABEL_OPTIONAL, "Nowhere");
  m->add_extension_range()->set_start(10);
  m->mutable_extension_range(0)->set_end(20);
  FieldDescriptorProto* ext = bad.add_extension();
  ext->set_name("e");
  ext->set_number(10);
  ext->set_type(FieldDescriptorProto::TYPE_INT32);
  ext->set_label(FieldDescriptorProto::LABEL_OPTIONAL);
  ext->set_extendee(".pkg.M");

  DescriptorPool pool;
  Collector collector;
  EXPECT_EQ(pool.BuildFileCollectingErrors(bad, &collector), nullptr);
  EXPECT_EQ(collector.Text(), "pkg.M.broken: \"Nowhere\" is not defined.\n");
  EXPECT_EQ(pool.FindFileByName("f.proto"), nullptr);
  EXPECT_EQ(pool.FindMessageTypeByName("pkg.M"), nullptr);
  EXPECT_EQ(pool.FindFileContainingSymbol("pkg"), nullptr);
  EXPECT_EQ(pool.FindExtensionByName("pkg.e"), nullptr);

  // Written as the pool writes it back, the record is recognised when built again.
  bad.mutable_message_type(0)->mutable_field(1)->set_type_name(".pkg.M");
  const FileDescriptor* good = pool.BuildFile(bad);
  REQUIRE(good != nullptr);
  EXPECT_EQ(pool.BuildFile(bad), good);
  EXPECT_EQ(pool.FindMessageTypeByName("pkg.M"), good->message_type(0));
  EXPECT_EQ(good->message_type(0)->field(1)->message_type(), good->message_type(0));
  EXPECT_EQ(pool.FindExtensionByNumber(good->message_type(0), 10), good->extension(0));
}

TEST_CASE("names resolve from the innermost scope outwards") {
  FileDescriptorProto file = File("n.proto", "p");
  DescriptorProto* a = file.add_message_type();
  a->set_name("A");
  DescriptorProto* b = a->add_nested_type();
  b->set_name("B");
  AddField(b, "to_c", 1, FieldDescriptorProto::TYPE_MESSAGE, FieldDescriptorProto::LABEL_OPTIONAL,
           "C");
  // p.A.X is a field; under LOOKUP_TYPES the message p.X is found instead.
  AddField(a, "X", 1, FieldDescriptorProto::TYPE_INT32);
  AddField(a, "to_x", 2, FieldDescriptorProto::TYPE_MESSAGE, FieldDescriptorProto::LABEL_OPTIONAL,
           "X");
  a->add_nested_type()->set_name("C");  // p.A.C wins over p.C
  file.add_message_type()->set_name("C");
  file.add_message_type()->set_name("X");
  DescriptorPool pool;
  const FileDescriptor* f = pool.BuildFile(file);
  REQUIRE(f != nullptr);
  EXPECT_EQ(f->message_type(0)->nested_type(0)->field(0)->message_type()->full_name(), "p.A.C");
  EXPECT_EQ(f->message_type(0)->field(1)->message_type()->full_name(), "p.X");
}

TEST_CASE("public imports are transitive, plain imports are not") {
  FileDescriptorProto base = File("base.proto", "p");
  base.add_message_type()->set_name("T");
  FileDescriptorProto reexport = File("reexport.proto");
  reexport.add_dependency("base.proto");
  reexport.add_public_dependency(0);
  FileDescriptorProto plain = File("plain.proto");
  plain.add_dependency("base.proto");
  FileDescriptorProto user = File("user.proto", "p");
  DescriptorProto* u = user.add_message_type();
  u->set_name("U");
  AddField(u, "t", 1, FieldDescriptorProto::TYPE_MESSAGE, FieldDescriptorProto::LABEL_OPTIONAL, "T");

  DescriptorPool pool;
  REQUIRE(pool.BuildFile(base) != nullptr);
  REQUIRE(pool.BuildFile(reexport) != nullptr);
  REQUIRE(pool.BuildFile(plain) != nullptr);
  user.add_dependency("plain.proto");
  Collector collector;
  EXPECT_EQ(pool.BuildFileCollectingErrors(user, &collector), nullptr);
  user.set_dependency(0, "reexport.proto");
  EXPECT_NE(pool.BuildFile(user), nullptr);
}

TEST_CASE("an unused import of a tracked file warns once") {
  FileDescriptorProto b = File("b.proto");
  b.add_message_type()->set_name("B");
  FileDescriptorProto a = File("a.proto");
  a.add_dependency("b.proto");
  DescriptorPool pool;
  pool.AddUnusedImportTrackFile("a.proto");
  REQUIRE(pool.BuildFile(b) != nullptr);
  Collector collector;
  EXPECT_NE(pool.BuildFileCollectingErrors(a, &collector), nullptr);
  REQUIRE(collector.warnings.size() == 1);
  EXPECT_EQ(collector.warnings[0].element, "b.proto");
  EXPECT_EQ(collector.warnings[0].message, "Import b.proto but not used.");
}

TEST_CASE("field names, numbers and defaults") {
  FileDescriptorProto file = File("d.proto", "a.b");
  DescriptorProto* m = file.add_message_type();
  m->set_name("M");
  AddField(m, "my_field_name", 1, FieldDescriptorProto::TYPE_INT32)->set_default_value("0x10");
  AddField(m, "MyField", 2, FieldDescriptorProto::TYPE_INT32)->set_default_value("010");
  AddField(m, "f", 3, FieldDescriptorProto::TYPE_FLOAT)->set_default_value("inf");
  AddField(m, "j", 4, FieldDescriptorProto::TYPE_INT64)->set_json_name("x");
  AddField(m, "e", 5, FieldDescriptorProto::TYPE_ENUM, FieldDescriptorProto::LABEL_OPTIONAL, "E");
  AddField(m, "d", 6, FieldDescriptorProto::TYPE_DOUBLE)->set_default_value("1.5");
  EnumDescriptorProto* e = file.add_enum_type();
  e->set_name("E");
  e->add_value()->set_name("FIRST");
  e->mutable_value(0)->set_number(3);
  e->add_value()->set_name("SECOND");
  e->mutable_value(1)->set_number(4);

  DescriptorPool pool;
  const FileDescriptor* f = pool.BuildFile(file);
  REQUIRE(f != nullptr);
  const Descriptor* d = f->message_type(0);
  EXPECT_EQ(d->field(0)->camelcase_name(), "myFieldName");
  EXPECT_EQ(d->field(0)->json_name(), "myFieldName");
  EXPECT_EQ(&d->field(0)->lowercase_name(), &d->field(0)->name());
  EXPECT_EQ(d->field(1)->lowercase_name(), "myfield");
  EXPECT_EQ(d->field(1)->camelcase_name(), "myField");
  EXPECT_EQ(d->field(0)->default_value_int32(), 16);
  EXPECT_EQ(d->field(1)->default_value_int32(), 8);
  EXPECT(std::isinf(d->field(2)->default_value_float()));
  EXPECT_EQ(d->field(3)->json_name(), "x");
  EXPECT(d->field(3)->has_json_name());
  EXPECT_EQ(d->field(4)->default_value_enum()->name(), "FIRST");
  EXPECT_EQ(d->field(5)->default_value_double(), 1.5);
  EXPECT_EQ(d->FindFieldByCamelcaseName("myFieldName"), d->field(0));
  EXPECT_EQ(d->FindFieldByLowercaseName("myfield"), d->field(1));
  EXPECT_EQ(d->FindFieldByNumber(5), d->field(4));
  EXPECT_EQ(pool.FindEnumValueByName("a.b.SECOND")->number(), 4);
  EXPECT_EQ(f->enum_type(0)->FindValueByName("SECOND")->index(), 1);

  // An enum value made for an unknown number is stable and never indexed.
  const EnumDescriptor* en = f->enum_type(0);
  const EnumValueDescriptor* unknown = en->FindValueByNumberCreatingIfUnknown(7);
  EXPECT_EQ(unknown->full_name(), "a.b.E.UNKNOWN_ENUM_VALUE_E_7");
  EXPECT_EQ(en->FindValueByNumberCreatingIfUnknown(7), unknown);
  EXPECT_EQ(en->FindValueByNumber(7), nullptr);
  EXPECT_EQ(en->FindValueByNumberCreatingIfUnknown(4), en->value(1));
}

TEST_CASE("default values that do not parse are refused") {
  struct Case {
    Type type;
    const char* text;
    const char* message;
  };
  const Case kCases[] = {
      {FieldDescriptorProto::TYPE_INT32, "12abc", "Couldn't parse default value \"12abc\"."},
      {FieldDescriptorProto::TYPE_INT32, "", "Couldn't parse default value \"\"."},
      {FieldDescriptorProto::TYPE_BOOL, "True", "Boolean default must be true or false."},
      {FieldDescriptorProto::TYPE_DOUBLE, "1,5", "Couldn't parse default value \"1,5\"."},
  };
  for (const Case& c : kCases) {
    CAPTURE(c.text);
    FileDescriptorProto file = File("v.proto");
    DescriptorProto* m = file.add_message_type();
    m->set_name("M");
    AddField(m, "f", 1, c.type)->set_default_value(c.text);
    DescriptorPool pool;
    Collector collector;
    EXPECT_EQ(pool.BuildFileCollectingErrors(file, &collector), nullptr);
    EXPECT_EQ(collector.Text(), std::string("M.f: ") + c.message + "\n");
  }
}

TEST_CASE("NoLocaleStrtod reads a '.' radix under a comma-radix locale") {
  const testing::ChildResult r = testing::RunInChild([] {
    if (!testing::UseCommaDecimalLocale()) _exit(2);
    char* end = nullptr;
    const char* text = "1.5x";
    const double value = io::NoLocaleStrtod(text, &end);
    _exit(value == 1.5 && end == text + 3 ? 0 : 1);
  });
  EXPECT(testing::ExitedWith(r, 0, ""));
}

TEST_CASE("SafeDoubleToFloat turns out-of-range values into infinities") {
  EXPECT(std::isinf(io::SafeDoubleToFloat(1e50)));
  EXPECT_LT(io::SafeDoubleToFloat(-1e50), 0.0f);
  EXPECT_EQ(io::SafeDoubleToFloat(0.5), 0.5f);
  EXPECT(io::Tokenizer::IsIdentifier("_a1"));
  EXPECT_FALSE(io::Tokenizer::IsIdentifier("1a"));
  EXPECT_FALSE(io::Tokenizer::IsIdentifier(""));
}

// ---------------------------------------------------------------------------
// Databases.

TEST_CASE("a pool over a database builds imports on demand and detects cycles") {
  SimpleDescriptorDatabase db;
  FileDescriptorProto a = File("a.proto");
  a.add_dependency("b.proto");
  FileDescriptorProto b = File("b.proto");
  b.add_dependency("a.proto");
  FileDescriptorProto c = File("c.proto", "q");
  c.add_message_type()->set_name("C");
  REQUIRE(db.Add(a));
  REQUIRE(db.Add(b));
  REQUIRE(db.Add(c));
  Collector collector;
  DescriptorPool pool(&db, &collector);
  EXPECT_EQ(pool.FindFileByName("a.proto"), nullptr);
  REQUIRE(!collector.errors.empty());
  EXPECT_EQ(collector.errors[0].message,
            "File recursively imports itself: a.proto -> b.proto -> a.proto");
  const Descriptor* cm = pool.FindMessageTypeByName("q.C");
  REQUIRE(cm != nullptr);
  EXPECT_EQ(pool.FindMessageTypeByName("q.C"), cm);
  EXPECT_EQ(pool.FindMessageTypeByName("q.D"), nullptr);
}

TEST_CASE("the underlay is asked before the database") {
  FileDescriptorProto under = File("u.proto", "s");
  under.add_message_type()->set_name("T");
  DescriptorPool underlay;
  REQUIRE(underlay.BuildFile(under) != nullptr);
  DescriptorPool over(&underlay);
  EXPECT_EQ(over.FindMessageTypeByName("s.T"), underlay.FindMessageTypeByName("s.T"));
  FileDescriptorProto user = File("user.proto", "s");
  user.add_dependency("u.proto");
  AddField(user.add_message_type(), "t", 1, FieldDescriptorProto::TYPE_MESSAGE,
           FieldDescriptorProto::LABEL_OPTIONAL, "T");
  user.mutable_message_type(0)->set_name("User");
  const FileDescriptor* built = over.BuildFile(user);
  REQUIRE(built != nullptr);
  EXPECT_EQ(built->message_type(0)->field(0)->message_type(),
            underlay.FindMessageTypeByName("s.T"));
}

TEST_CASE("the database index finds symbols inside top-level names and refuses conflicts") {
  SimpleDescriptorDatabase db;
  FileDescriptorProto f = File("f.proto", "pkg");
  f.add_message_type()->set_name("Msg");
  REQUIRE(db.Add(f));
  FileDescriptorProto out;
  EXPECT(db.FindFileContainingSymbol("pkg.Msg.Inner.field", &out));
  EXPECT_EQ(out.name(), "f.proto");
  EXPECT_FALSE(db.FindFileContainingSymbol("pkg.MsgX", &out));
  EXPECT_FALSE(db.FindFileContainingSymbol("pkg", &out));

  testing::LogLines log;
  FileDescriptorProto again = File("g.proto", "pkg");
  again.add_message_type()->set_name("Msg");
  EXPECT_FALSE(db.Add(again));
  EXPECT_EQ(log.Count("Symbol name \"pkg.Msg\" conflicts with the existing symbol \"pkg.Msg\"."),
            1);
  EXPECT_FALSE(db.Add(f));
  EXPECT_EQ(log.Count("File already exists in database: f.proto"), 1);
}

TEST_CASE("the encoded database reads a file's name without parsing the rest") {
  FileDescriptorProto f = File("enc.proto", "z");
  f.add_message_type()->set_name("Q");
  const std::string bytes = f.SerializeAsString();
  EncodedDescriptorDatabase db;
  REQUIRE(db.Add(bytes.data(), static_cast<int>(bytes.size())));
  std::string name;
  EXPECT(db.FindNameOfFileContainingSymbol("z.Q", &name));
  EXPECT_EQ(name, "enc.proto");
  testing::LogLines log;
  EXPECT_FALSE(db.Add("\xff", 1));
  EXPECT_EQ(
      log.Count("Invalid file descriptor data passed to EncodedDescriptorDatabase::Add()."), 1);
}

TEST_CASE("a merged database ignores a symbol whose file an earlier source redefines") {
  SimpleDescriptorDatabase first, second;
  FileDescriptorProto f0 = File("f.proto", "other");
  FileDescriptorProto f1 = File("f.proto", "pkg");
  f1.add_message_type()->set_name("X");
  REQUIRE(first.Add(f0));
  REQUIRE(second.Add(f1));
  MergedDescriptorDatabase merged(&first, &second);
  testing::LogLines log;
  FileDescriptorProto out;
  EXPECT_FALSE(merged.FindFileContainingSymbol("pkg.X", &out));
  EXPECT_EQ(log.Count("Found symbol 'pkg.X' in MergedDescriptorDatabase input 1, but proto file "
                      "'f.proto' has conflicting definition in input 0. Ignoring symbol."),
            1);
}

// ---------------------------------------------------------------------------
// The generated pool.

TEST_CASE("the generated pool builds compiled-in files on first use") {
  const DescriptorPool* pool = DescriptorPool::generated_pool();
  const Descriptor* field = pool->FindMessageTypeByName("proto2.FieldDescriptorProto");
  REQUIRE(field != nullptr);
  EXPECT_EQ(pool->FindMessageTypeByName("proto2.FieldDescriptorProto"), field);
  EXPECT_EQ(field->file()->name(), "net/proto2/proto/descriptor.proto");
  EXPECT_EQ(std::string(DescriptorPool::InternalFindCaseInsensitiveGeneratedTypeName(
                "PROTO2_descriptorproto_extensionrange")),
            "proto2.DescriptorProto.ExtensionRange");
  std::string filename;
  EXPECT(DescriptorPool::InternalFindGeneratedFileContainingSymbol("proto2.FileOptions",
                                                                        &filename));
  EXPECT_EQ(filename, "net/proto2/proto/descriptor.proto");
}

TEST_CASE("concurrent lookups in the generated pool agree") {
  std::vector<const Descriptor*> seen(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&seen, i] {
      seen[i] = DescriptorPool::generated_pool()->FindMessageTypeByName("proto2.Timestamp");
    });
  }
  for (std::thread& t : threads) t.join();
  for (const Descriptor* d : seen) EXPECT_EQ(d, seen[0]);
}

TEST_CASE("a duplicate compiled-in file stops the process after the database's log line") {
  FileDescriptorProto f = File("net/proto2/proto/descriptor.proto");
  static const std::string bytes = f.SerializeAsString();
  EXPECT_DEATH(
      DescriptorPool::InternalAddGeneratedFile(bytes.data(), static_cast<int>(bytes.size())),
      "Check failed: generated_database_->Add(encoded_file_descriptor, size) ");
}

}  // namespace
}  // namespace proto2
