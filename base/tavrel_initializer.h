// Module initializers: named one-time set-up functions that start-up runs
// after the flags are parsed, in a declared order.
//
//   REGISTER_MODULE_INITIALIZER(widgets, {
//     RegisterWidgetFactory();
//   });
//   // widgets runs after logging:
//   REGISTER_MODULE_INITIALIZER_SEQUENCE(logging, widgets);
//   ...
//   REQUIRE_MODULE_INITIALIZED(widgets);  // run it now if it has not run
//
// An initializer has a type ("module" is run by InitTavrel; others, such as
// "httpserverplugin" and "heapcheck_cleanup", by their owners) and a name
// unique within the type. RunInitializers runs every initializer of a type
// once, in ascending name order except that each one's prerequisites (also
// in name order) run first. Errors of the graph (two initializers of one
// name, a cycle, a prerequisite that was never defined) are fatal.
//
// Thread-safe: runs of one type belong to one thread at a time (others wait),
// and an initializer's function may register, declare and require other
// initializers.
#ifndef BASE_TAVREL_INITIALIZER_H_
#define BASE_TAVREL_INITIALIZER_H_

#include <set>
#include <string>

#include "base/macros.h"

class TavrelInitializer {
 public:
  typedef void (*VoidFunction)();

  // The prerequisite of a dependency declaration: its name and the address
  // of its static object, which need not be constructed yet.
  struct Dependency {
    Dependency(const char* name, TavrelInitializer* initializer)
        : name(name), initializer(initializer) {}
    const char* const name;
    TavrelInitializer* const initializer;
  };

  // Declares at load time that initializer name (whose object is
  // initializer) of the type runs after dependency.
  class DependencyRegisterer {
   public:
    DependencyRegisterer(const char* type, const char* name,
                         TavrelInitializer* initializer,
                         const Dependency& dependency);

   private:
    DISALLOW_COPY_AND_ASSIGN(DependencyRegisterer);
  };

  // Registers the initializer; two objects of one name and type are fatal.
  TavrelInitializer(const char* type, const char* name, VoidFunction function);

  // Runs every initializer of the type that has not run yet.
  static void RunInitializers(const char* type);

  // Runs this initializer now, prerequisites first, unless it has run.
  void Require();

  // Replaces *out with the names of the "module" initializers whose
  // functions are running now.
  static void GetModuleRunning(std::set<std::string>* out);

  class TypeData;
  struct InitializerData;

  // The data of a type, created when missing. The registry lock must be
  // held.
  static TypeData* InitializerTypeData(const char* type);

 private:
  const std::string type_;
  const std::string name_;
  const VoidFunction function_;
  bool done_;       // guarded by the registry lock
  bool is_active_;  // guarded by the registry lock

  DISALLOW_COPY_AND_ASSIGN(TavrelInitializer);
};

// Defines the initializer tavrel_initializer_<type>_<name>, whose function
// tavrel_init_<type>_<name> runs body.
#define REGISTER_TYPED_INITIALIZER(type, name, body)    \
  void tavrel_init_##type##_##name() { body; }          \
  TavrelInitializer tavrel_initializer_##type##_##name( \
      #type, #name, tavrel_init_##type##_##name)

#define REGISTER_MODULE_INITIALIZER(name, body) \
  REGISTER_TYPED_INITIALIZER(module, name, body)

// Makes initializer name2 run after name1 (both of the type).
#define REGISTER_TYPED_INITIALIZER_SEQUENCE(type, name1, name2) \
  extern TavrelInitializer tavrel_initializer_##type##_##name1; \
  extern TavrelInitializer tavrel_initializer_##type##_##name2; \
  static TavrelInitializer::DependencyRegisterer                \
      tavrel_initializer_dependency_##type##_##name1##_##name2( \
          #type, #name2, &tavrel_initializer_##type##_##name2,  \
          TavrelInitializer::Dependency(#name1,                 \
                                        &tavrel_initializer_##type##_##name1))

#define REGISTER_MODULE_INITIALIZER_SEQUENCE(name1, name2) \
  REGISTER_TYPED_INITIALIZER_SEQUENCE(module, name1, name2)

// Runs initializer name of the type now, unless it has run. It declares the
// initializer object in the enclosing namespace: use it in functions that
// are not inside an anonymous namespace.
#define REQUIRE_TYPED_INITIALIZED(type, name)                    \
  do {                                                           \
    extern TavrelInitializer tavrel_initializer_##type##_##name; \
    tavrel_initializer_##type##_##name.Require();                \
  } while (0)

#define REQUIRE_MODULE_INITIALIZED(name) REQUIRE_TYPED_INITIALIZED(module, name)

#endif  // BASE_TAVREL_INITIALIZER_H_
