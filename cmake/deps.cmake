find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(ZLIB REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(CURL REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(glm REQUIRED)
find_package(Protobuf REQUIRED)
pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(SIMDJSON REQUIRED IMPORTED_TARGET simdjson)
pkg_check_modules(PUGIXML REQUIRED IMPORTED_TARGET pugixml)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(SPNG REQUIRED IMPORTED_TARGET spng)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)

# Lua C modules from Debian's lua5.1 static libraries; they link into LuaJIT.
set(LUA51_LIBDIR /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE})
add_library(lua_cmodules INTERFACE)
target_include_directories(lua_cmodules INTERFACE /usr/include/lua5.1)
set(LUA51_ARCHIVES ${LUA51_LIBDIR}/liblua5.1-cjson.a ${LUA51_LIBDIR}/liblua5.1-lpeg.a
  ${LUA51_LIBDIR}/liblua5.1-socket.a ${LUA51_LIBDIR}/liblua5.1-bitop.a)
if(CLIENT_LIBRARY_KIND STREQUAL SHARED)
  # Not all of their objects are position-independent: they link into the executables only, which
  # then answer the shared libraries' references to them.
  target_link_libraries(lua_cmodules INTERFACE
    "$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:${LUA51_ARCHIVES}>" PkgConfig::LUAJIT)
else()
  target_link_libraries(lua_cmodules INTERFACE ${LUA51_ARCHIVES} PkgConfig::LUAJIT)
endif()

# Debian's cpp-httplib is a compiled library: the loopback HTTP server of tests and the dev server.
find_library(CPP_HTTPLIB_LIBRARY NAMES cpp-httplib REQUIRED)
add_library(cpp_httplib INTERFACE)
target_link_libraries(cpp_httplib INTERFACE ${CPP_HTTPLIB_LIBRARY} Threads::Threads)

# Engine physics: Bullet's collision world only (no dynamics).
pkg_check_modules(BULLET REQUIRED bullet)
find_library(BULLET_COLLISION_LIBRARY NAMES BulletCollision REQUIRED)
find_library(BULLET_LINEARMATH_LIBRARY NAMES LinearMath REQUIRED)
add_library(bullet_collision INTERFACE)
target_include_directories(bullet_collision SYSTEM INTERFACE ${BULLET_INCLUDE_DIRS})
target_compile_options(bullet_collision INTERFACE ${BULLET_CFLAGS_OTHER})
target_link_libraries(bullet_collision INTERFACE ${BULLET_COLLISION_LIBRARY} ${BULLET_LINEARMATH_LIBRARY})

# Engine navigation: Recast and Detour (no pkg-config file).
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
add_library(recast_detour INTERFACE)
target_include_directories(recast_detour SYSTEM INTERFACE ${RECAST_INCLUDE_DIR})
foreach(lib Recast Detour DetourCrowd DetourTileCache)
  find_library(RECAST_${lib}_LIBRARY NAMES ${lib} REQUIRED)
  target_link_libraries(recast_detour INTERFACE ${RECAST_${lib}_LIBRARY})
endforeach()
