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
  set_target_properties(${name} PROPERTIES AUTOMOC OFF POSITION_INDEPENDENT_CODE ON)
endfunction()
