# Bullet, compiled with the game from Debian's source of it (unpacked by
# scripts/bullet-source.sh, which routes its float functions to common/SimMath).
# The desktop builds and the browser build compile the same files with the same
# float settings, so a run reaches the same state wherever it is played; a
# packaged libbullet would bring its own compiler's choices and call the
# platform's libm.
#
# Only what the game links: LinearMath, BulletCollision and BulletDynamics, one
# static library, without the parts nothing here uses (GImpact meshes,
# Featherstone multi-bodies, the MLCP solvers, vehicles and the character
# controller), which keeps a fresh build short.
#
#   swaystack_bullet(ROOT [LINK_TARGET]) defines the target `swaystack_bullet`,
#   linked against LINK_TARGET (the library holding common/SimMath.cpp; without
#   one, each executable compiles common/ itself).
function(swaystack_bullet root)
  set(link_target ${ARGN})
  set(SWAYSTACK_BULLET_SOURCE "" CACHE PATH "Bullet's unpacked source (scripts/bullet-source.sh); empty: under build/bullet-source")
  set(src "${SWAYSTACK_BULLET_SOURCE}")
  if(NOT src)
    file(GLOB found LIST_DIRECTORIES true ${root}/build/bullet-source/bullet-*)
    list(SORT found)
    list(LENGTH found n)
    if(n GREATER 0)
      list(GET found 0 src)
    endif()
  endif()
  set(scalar "${src}/src/LinearMath/btScalar.h")
  if(NOT src OR NOT EXISTS "${scalar}")
    message(FATAL_ERROR "Bullet's source is missing under ${root}/build/bullet-source: "
                        "run scripts/bullet-source.sh (scripts/setup.sh and scripts/web.sh run it)")
  endif()
  file(STRINGS "${scalar}" routed REGEX "swaystack: float functions")
  if(NOT routed)
    message(FATAL_ERROR "${scalar} still calls the C library's float functions: "
                        "run scripts/bullet-source.sh, which routes them to common/SimMath")
  endif()

  set(dirs LinearMath BulletCollision BulletDynamics)
  set(files)
  foreach(d ${dirs})
    file(GLOB_RECURSE found ${src}/src/${d}/*.cpp)
    list(APPEND files ${found})
  endforeach()
  list(FILTER files EXCLUDE REGEX "/(Gimpact|Featherstone|MLCPSolvers|Vehicle|Character)/")
  add_library(swaystack_bullet STATIC ${files})
  target_include_directories(swaystack_bullet SYSTEM PUBLIC ${src}/src)
  # Not our code: no warnings, and no sanitizer (the game's own code is what
  # the sanitizer builds check). -O3 in every build (the physics at speed in
  # Debug too; its vectorised loops give the same bits, -ffp-contract=off
  # still holds) and no errno from sqrtf (an exact square root either way).
  target_compile_options(swaystack_bullet PRIVATE -w -O3 -fno-math-errno -g0)
  # A few large translation units instead of 124 small ones: Bullet's headers
  # are read once per batch, not once per file (every build compiles it afresh).
  set_target_properties(swaystack_bullet PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  if(CMAKE_CXX_FLAGS MATCHES "sanitize")
    target_compile_options(swaystack_bullet PRIVATE -fno-sanitize=all)
  endif()
  if(link_target)
    target_link_libraries(swaystack_bullet PUBLIC ${link_target})
  endif()
  message(STATUS "Bullet from ${src}")
endfunction()
