# The game's bundle: every resource is made at build time from the sources in assets/ by the
# generators in tools/assets/ (Debian's python3 with cairo, PIL and numpy; oggenc). One
# target, kumo_cats_resources, writes them into ${KUMO_RESOURCES_DIR}; each kind is its own
# step, redone only when its sources or its generator change.
set(KUMO_RESOURCES_DIR ${PROJECT_BINARY_DIR}/Resources)
set(KUMO_ASSETS_DIR ${PROJECT_SOURCE_DIR}/assets)
set(KUMO_ASSET_TOOLS ${PROJECT_SOURCE_DIR}/tools/assets)
set(KUMO_ASSET_STAMPS ${PROJECT_BINARY_DIR}/asset-stamps)
# Not the python3 of a user's environment: the generators need Debian's modules.
set(KUMO_PYTHON /usr/bin/python3 CACHE FILEPATH "Python with python3-cairo, python3-pil and python3-numpy")

file(GLOB KUMO_ASSET_TOOL_FILES CONFIGURE_DEPENDS ${KUMO_ASSET_TOOLS}/*.py)

# kumo_asset_step(NAME SCRIPT SOURCES...ARGS): one generator run, stamped.
function(kumo_asset_step name script)
  cmake_parse_arguments(S "" "" "SOURCES;ARGS" ${ARGN})
  set(stamp ${KUMO_ASSET_STAMPS}/${name}.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${KUMO_PYTHON} ${KUMO_ASSET_TOOLS}/${script} ${S_ARGS} --stamp ${stamp}
    DEPENDS ${S_SOURCES} ${KUMO_ASSET_TOOL_FILES}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "Making the bundle's ${name}"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY KUMO_ASSET_STAMP_FILES ${stamp})
endfunction()

file(GLOB_RECURSE KUMO_TABLE_SOURCES CONFIGURE_DEPENDS ${KUMO_ASSETS_DIR}/tables/*)
file(GLOB_RECURSE KUMO_ART_SOURCES CONFIGURE_DEPENDS ${KUMO_ASSETS_DIR}/art/*.py)
file(GLOB_RECURSE KUMO_SOUND_SOURCES CONFIGURE_DEPENDS ${KUMO_ASSETS_DIR}/sounds/*)
file(GLOB_RECURSE KUMO_ARMATURE_SOURCES CONFIGURE_DEPENDS ${KUMO_ASSETS_DIR}/armatures/*)
file(GLOB_RECURSE KUMO_LAYOUT_SOURCES CONFIGURE_DEPENDS ${KUMO_ASSETS_DIR}/layouts/*)
file(GLOB_RECURSE KUMO_STORY_SOURCES CONFIGURE_DEPENDS ${KUMO_ASSETS_DIR}/story/*)
file(GLOB_RECURSE KUMO_FONT_SOURCES CONFIGURE_DEPENDS ${KUMO_ASSETS_DIR}/fonts/*)
file(GLOB_RECURSE KUMO_GAME_CODE CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/Classes/*.cpp ${PROJECT_SOURCE_DIR}/Classes/*.h)

kumo_asset_step(tables make_tables.py SOURCES ${KUMO_TABLE_SOURCES}
  ARGS --source assets/tables --out ${KUMO_RESOURCES_DIR})
kumo_asset_step(art make_art.py SOURCES ${KUMO_ART_SOURCES} ${KUMO_TABLE_SOURCES}
  ARGS --art assets/art --out ${KUMO_RESOURCES_DIR})
kumo_asset_step(sounds make_sounds.py SOURCES ${KUMO_SOUND_SOURCES}
  ARGS --source assets/sounds --out ${KUMO_RESOURCES_DIR}/sounds)
kumo_asset_step(armatures make_armatures.py SOURCES ${KUMO_ARMATURE_SOURCES} ${KUMO_ART_SOURCES}
  ARGS --source assets/armatures --art assets/art --out ${KUMO_RESOURCES_DIR}/studio/animation)
kumo_asset_step(layouts make_layouts.py SOURCES ${KUMO_LAYOUT_SOURCES} ${KUMO_STORY_SOURCES} ${KUMO_ART_SOURCES}
  ARGS --source assets/layouts --story assets/story --art assets/art --out ${KUMO_RESOURCES_DIR})
# The desktop icon, beside the bundle: it is installed under share/icons/, not read by the game.
set(KUMO_DESKTOP_DIR ${PROJECT_BINARY_DIR}/desktop)
kumo_asset_step(icons make_icons.py SOURCES ${KUMO_ART_SOURCES}
  ARGS --art assets/art --name kumo-cats --out ${KUMO_DESKTOP_DIR})
kumo_asset_step(fonts make_fonts.py SOURCES ${KUMO_FONT_SOURCES} ${KUMO_TABLE_SOURCES} ${KUMO_LAYOUT_SOURCES}
  ${KUMO_STORY_SOURCES} ${KUMO_GAME_CODE}
  ARGS --fonts assets/fonts --texts ${KUMO_TABLE_SOURCES} ${KUMO_LAYOUT_SOURCES} --code Classes
  --out ${KUMO_RESOURCES_DIR}/fonts)

get_property(KUMO_ASSET_STAMP_FILES GLOBAL PROPERTY KUMO_ASSET_STAMP_FILES)
add_custom_target(kumo_cats_resources ALL DEPENDS ${KUMO_ASSET_STAMP_FILES})
