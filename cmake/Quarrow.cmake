# Build rules shared by every directory of the tree.

include_directories(${PROJECT_SOURCE_DIR})

# The system's own assertions are always on: no build type defines NDEBUG.
foreach(lang C CXX ASM)
  foreach(config DEBUG RELEASE RELWITHDEBINFO MINSIZEREL)
    string(REPLACE "-DNDEBUG" "" flags "${CMAKE_${lang}_FLAGS_${config}}")
    set(CMAKE_${lang}_FLAGS_${config} "${flags}" CACHE STRING "" FORCE)
  endforeach()
endforeach()

# Plain char is unsigned everywhere; the stack walkers need frame pointers.
# __FILE__ is the path below the source root ("base/x.cc"): flags record it
# as their defining file. ccache (with CCACHE_BASEDIR) hands the compiler
# paths relative to the build tree, which sits directly under the root.
add_compile_options(
  -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=
  -fmacro-prefix-map=../=
  -funsigned-char
  -fno-omit-frame-pointer
  -Wall -Wextra
  -fvisibility=hidden
  $<$<COMPILE_LANGUAGE:CXX>:-fvisibility-inlines-hidden>
)

# Warnings stop the build under g++, the compiler of record. Under clang
# (the fuzzing build) they are reported, less two that cannot point at a
# fault here: a char index (plain char is unsigned) and the deliberate
# self-assignments of tests. clang declares the sized deletes only when
# asked.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Werror)
else()
  add_compile_options(-Wno-char-subscripts
    $<$<COMPILE_LANGUAGE:CXX>:-fsized-deallocation>
    $<$<COMPILE_LANGUAGE:CXX>:-Wno-self-assign-overloaded>)
endif()

if(QUARROW_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

# ThreadSanitizer, for the code with threads of its own. Standalone fences
# are not modelled by it; the lock code's orderings are on its atomics.
if(QUARROW_TSAN)
  add_compile_options(-fsanitize=thread $<$<CXX_COMPILER_ID:GNU>:-Wno-tsan>)
  add_link_options(-fsanitize=thread)
endif()

# Coverage-guided fuzzing (clang): every library is instrumented for
# libFuzzer and built with ASan+UBSan, and fuzz/ adds the targets. Such a
# tree builds its "fuzzers" target, not the deliverables. -O1 and line
# tables only keep the build short: CI builds this tree on every run.
if(QUARROW_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QUARROW_FUZZ needs clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined
    -fno-sanitize-recover=all -O1 -gline-tables-only)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

# quarrow_library(<name> [RECURSE] [DEPS <targets>...])
#
# Builds the .cc, .c and .S files of the calling directory, except the
# *_test.cc files, into the static library <name>, which libquarrow takes
# whole. The *_test.cc files become the test binary <name>_test, run by
# ctest under the name <name>. RECURSE takes the files of the whole tree
# below the directory as well: a library whose sources are laid out in
# subdirectories by algorithm (crypto/) stays one library and one test
# binary, and a new subdirectory needs no build change.
function(quarrow_library name)
  cmake_parse_arguments(Q "RECURSE" "" "DEPS;TEST_DEPS" ${ARGN})
  set(glob GLOB)
  set(recurse)
  if(Q_RECURSE)
    set(glob GLOB_RECURSE)
    set(recurse RECURSE)
  endif()
  file(${glob} sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cc
    ${CMAKE_CURRENT_SOURCE_DIR}/*.c
    ${CMAKE_CURRENT_SOURCE_DIR}/*.S)
  list(FILTER sources EXCLUDE REGEX "_test\\.cc$")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC ${Q_DEPS})
    set_property(GLOBAL APPEND PROPERTY QUARROW_LIBRARIES ${name})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${Q_DEPS})
  endif()
  quarrow_tests(${name} ${recurse} DEPS ${name} ${Q_TEST_DEPS})
endfunction()

# quarrow_tests(<name> [RECURSE] DEPS <targets>...)
#
# Builds the *_test.cc files of the calling directory (with RECURSE, of the
# tree below it) into <name>_test and registers it with ctest.
function(quarrow_tests name)
  cmake_parse_arguments(Q "RECURSE" "" "DEPS" ${ARGN})
  set(glob GLOB)
  if(Q_RECURSE)
    set(glob GLOB_RECURSE)
  endif()
  file(${glob} tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cc)
  if(NOT tests)
    return()
  endif()
  add_executable(${name}_test ${tests})
  target_link_libraries(${name}_test PRIVATE ${Q_DEPS} testing testing_main)
  # Test code is most of the tree's compile time: it builds at -Og with line
  # tables only, over a precompiled test header. The code under test keeps
  # its own flags.
  target_compile_options(${name}_test PRIVATE -Og -g1)
  target_precompile_headers(${name}_test PRIVATE
    ${PROJECT_SOURCE_DIR}/testing/test.h <string> <vector> <ostream>)
  add_test(NAME ${name} COMMAND ${name}_test)
  set(tmpdir ${CMAKE_CURRENT_BINARY_DIR}/${name}_test.tmp)
  file(MAKE_DIRECTORY ${tmpdir})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "TEST_TMPDIR=${tmpdir}")
endfunction()

# quarrow_embed_files(<target> <accessor> FILES <name> <path> [<name> <path>]...)
#
# Compiles files into <target> as a table of FileToc entries
# (file/base/file_toc.h) reached through <accessor>_create() and
# <accessor>_size(); <accessor> may carry a namespace ("ns::stem"). Each
# file enters the table under its <name>; a relative <path> is taken from
# the calling directory. The accessors are declared in the generated
# header "<calling directory>/<stem>.h" (e.g. "webutil/io/jstable_js.h").
# The table is generated again whenever one of its files changes.
function(quarrow_embed_files target accessor)
  cmake_parse_arguments(Q "" "" "FILES" ${ARGN})
  string(REGEX REPLACE "^.*::" "" stem "${accessor}")
  file(RELATIVE_PATH dir ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(out_cc ${CMAKE_CURRENT_BINARY_DIR}/${stem}.cc)
  set(out_h ${CMAKE_CURRENT_BINARY_DIR}/${stem}.h)
  set(args)
  set(inputs)
  list(LENGTH Q_FILES n)
  math(EXPR odd "${n} % 2")
  if(n EQUAL 0 OR odd)
    message(FATAL_ERROR "quarrow_embed_files(${accessor}): FILES takes <name> <path> pairs")
  endif()
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET Q_FILES ${i} name)
    list(GET Q_FILES ${j} path)
    get_filename_component(path ${path} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND args ${name} ${path})
    list(APPEND inputs ${path})
  endforeach()
  add_custom_command(
    OUTPUT ${out_cc} ${out_h}
    COMMAND embed_files ${out_cc} ${out_h} ${dir}/${stem}.h ${accessor} ${args}
    DEPENDS embed_files ${inputs}
    COMMENT "Embedding ${accessor}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out_cc} ${out_h})
  target_include_directories(${target} PUBLIC ${PROJECT_BINARY_DIR})
endfunction()

# quarrow_add_schemas(<target> <schema>[:<base>]...)
#
# Compiles schema files (paths below the source root) with msgc into the
# build tree: <base>.h and <base>.cc with the generated classes, added to
# <target>, and <base>.desc with the file's serialized descriptor. <base>
# defaults to the schema's path without ".proto" and with ".pb"
# ("a/b.proto" gives "a/b.pb"). Each output depends on msgc, the schema
# and the descriptor schema msgc reads option names from.
function(quarrow_add_schemas target)
  set(descriptor_schema ${PROJECT_SOURCE_DIR}/net/proto2/proto/descriptor.proto)
  foreach(entry IN LISTS ARGN)
    string(REPLACE ":" ";" parts "${entry}")
    list(GET parts 0 schema)
    list(LENGTH parts n)
    if(n GREATER 1)
      list(GET parts 1 base)
    else()
      string(REGEX REPLACE "\\.proto$" ".pb" base "${schema}")
    endif()
    get_filename_component(out_dir ${PROJECT_BINARY_DIR}/${base} DIRECTORY)
    file(MAKE_DIRECTORY ${out_dir})
    set(out ${PROJECT_BINARY_DIR}/${base})
    add_custom_command(
      OUTPUT ${out}.h ${out}.cc ${out}.desc
      COMMAND msgc --descriptor_schema=${descriptor_schema}
              --proto_path=${PROJECT_SOURCE_DIR} --blob_out=${out}.desc
              --cpp_out=${PROJECT_BINARY_DIR} --cpp_base=${base}
              ${PROJECT_SOURCE_DIR}/${schema}
      DEPENDS msgc ${PROJECT_SOURCE_DIR}/${schema} ${descriptor_schema}
      COMMENT "Compiling schema ${schema}"
      VERBATIM)
    target_sources(${target} PRIVATE ${out}.h ${out}.cc)
  endforeach()
  target_include_directories(${target} PUBLIC ${PROJECT_BINARY_DIR})
endfunction()
