# Sourced by the build scripts: compile through ccache when it is installed, so
# that building the same sources again (the test command run twice, a fresh
# clone of the same commit) reuses the objects of the first build. Paths are
# hashed relative to the repository, so clones in other folders share the
# cache. QUILLMERE_NO_CCACHE=1 turns it off.
if [ -z "${QUILLMERE_NO_CCACHE:-}" ] && command -v ccache >/dev/null 2>&1; then
    export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=1
fi
