# Third-party packages, all from Debian.  Every target a module may link is
# imported here, so modules only name them:
#   PkgConfig::EGL PkgConfig::GLESV2 PkgConfig::GLU PkgConfig::STB
#   PkgConfig::CJSON calv::rapidjson PkgConfig::YAMLCPP ZLIB::ZLIB GIF::GIF
#   PkgConfig::FREETYPE PkgConfig::HARFBUZZ PkgConfig::FONTCONFIG PkgConfig::ICUUC PkgConfig::LUA51
#   protobuf::libprotobuf-lite (and calv_protobuf_generate() below)
#   calv::opencv Eigen3::Eigen Ceres::ceres PkgConfig::BULLET PkgConfig::ZXING
# Lua modules (lua-cjson, LuaSocket) are loaded at run time from their Debian paths.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(GLESV2 REQUIRED IMPORTED_TARGET glesv2)
pkg_check_modules(GLU REQUIRED IMPORTED_TARGET glu)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(CJSON REQUIRED IMPORTED_TARGET libcjson)
pkg_check_modules(YAMLCPP REQUIRED IMPORTED_TARGET yaml-cpp)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
# Installed-font look-up and word breaking of the platform text layout.
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(ICUUC REQUIRED IMPORTED_TARGET icu-uc)
pkg_check_modules(LUA51 REQUIRED IMPORTED_TARGET lua5.1)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(ZXING REQUIRED IMPORTED_TARGET zxing)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
find_package(ZLIB REQUIRED)
find_package(GIF REQUIRED)
find_package(Eigen3 REQUIRED NO_MODULE)

# RapidJSON is header-only.
find_path(RAPIDJSON_INCLUDE_DIR rapidjson/document.h REQUIRED)
add_library(calv::rapidjson INTERFACE IMPORTED)
target_include_directories(calv::rapidjson INTERFACE ${RAPIDJSON_INCLUDE_DIR})

# OpenCV and Ceres are large; find them only once a module asks (they slow configure).
macro(calv_need_opencv)
  if(NOT TARGET calv::opencv)
    # xfeatures2d is non-free and missing from Debian's OpenCV: use it only where present.
    find_package(OpenCV REQUIRED COMPONENTS core imgproc features2d calib3d flann video optflow OPTIONAL_COMPONENTS xfeatures2d)
    add_library(calv::opencv INTERFACE IMPORTED GLOBAL)
    target_link_libraries(calv::opencv INTERFACE ${OpenCV_LIBS})
    target_include_directories(calv::opencv INTERFACE ${OpenCV_INCLUDE_DIRS})
  endif()
endmacro()
macro(calv_need_ceres)
  if(NOT TARGET Ceres::ceres)
    find_package(Ceres REQUIRED)
  endif()
endmacro()

# protobuf-lite with build-time code generation:
#   calv_protobuf_generate(<target> <file.proto>...) adds the generated sources
#   to <target>; include them as "<path relative to the repo root, .pb.h>".
find_package(Protobuf REQUIRED)
function(calv_protobuf_generate target)
  foreach(proto IN LISTS ARGN)
    get_filename_component(abs ${proto} ABSOLUTE)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${abs})
    string(REGEX REPLACE "\\.proto$" "" stem ${rel})
    set(out_cc ${CMAKE_BINARY_DIR}/generated/${stem}.pb.cc)
    set(out_h ${CMAKE_BINARY_DIR}/generated/${stem}.pb.h)
    add_custom_command(
      OUTPUT ${out_cc} ${out_h}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
      COMMAND protobuf::protoc --cpp_out=lite:${CMAKE_BINARY_DIR}/generated -I ${CMAKE_SOURCE_DIR} ${abs}
      DEPENDS ${abs} protobuf::protoc
      COMMENT "protoc ${rel}"
      VERBATIM)
    target_sources(${target} PRIVATE ${out_cc})
  endforeach()
  target_link_libraries(${target} PUBLIC protobuf::libprotobuf-lite)
endfunction()

if(CALV_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(CALV_BUILD_BENCH)
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    set(CALV_BUILD_BENCH OFF)
  endif()
endif()
