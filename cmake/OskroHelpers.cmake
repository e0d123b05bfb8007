# Shared build rules of the project.

# Warnings for our own targets (generated protobuf code gets none of these).
function(oskro_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
endfunction()

# Collects the C++ sources below DIR (recursively) and splits them into the
# non-widget part and the widget part. A file belongs to the widget part when a
# folder on its path is named presentation, components, widgets or view.
function(oskro_collect_sources dir out_core out_ui)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  set(core)
  set(ui)
  foreach(f IN LISTS all)
    file(RELATIVE_PATH rel ${dir} ${f})
    if(rel MATCHES "(^|/)(presentation|components|widgets|view)/")
      list(APPEND ui ${f})
    else()
      list(APPEND core ${f})
    endif()
  endforeach()
  set(${out_core} ${core} PARENT_SCOPE)
  set(${out_ui} ${ui} PARENT_SCOPE)
endfunction()

# A static library of the generated classes of every .proto file in the calling folder.
function(oskro_proto_library name)
  file(GLOB protos CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.proto)
  add_library(${name} STATIC ${protos})
  protobuf_generate(TARGET ${name} LANGUAGE cpp APPEND_PATH)
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_BINARY_DIR})
  target_link_libraries(${name} PUBLIC protobuf::libprotobuf)
  # Generated files define the same file-local tables, so they compile one by one.
  set_target_properties(${name} PROPERTIES AUTOMOC OFF POSITION_INDEPENDENT_CODE ON UNITY_BUILD OFF)
endfunction()

# Compiles the target's sources in batches of up to eight files of one folder, so the Qt,
# protobuf and test headers are parsed once per batch instead of once per file. A batch never
# spans two folders: a new file shifts only the batches of its own folder, and file-local
# helpers only ever meet their folder's neighbours. Small batches keep ccache useful after
# a change.
function(oskro_unity_by_folder target)
  if(NOT OSKRO_UNITY_BUILD)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(SORT sources)
  set(folder "")
  set(count 0)
  set(chunk 0)
  foreach(s IN LISTS sources)
    if(NOT s MATCHES "\\.(cpp|cc)$")
      continue()
    endif()
    get_source_file_property(alone ${s} SKIP_UNITY_BUILD_INCLUDE)
    if(alone)
      continue()
    endif()
    get_filename_component(dir ${s} DIRECTORY)
    if(NOT dir STREQUAL folder)
      set(folder ${dir})
      set(count 0)
      set(chunk 0)
    elseif(count EQUAL 8)
      set(count 0)
      math(EXPR chunk "${chunk} + 1")
    endif()
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
    string(MAKE_C_IDENTIFIER "${rel}" group)
    set_source_files_properties(${s} PROPERTIES UNITY_GROUP "${group}_${chunk}")
    math(EXPR count "${count} + 1")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # g++ takes a batch's .cpp files for headers and would warn about every coroutine frame
    # that holds a file-local type.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()
