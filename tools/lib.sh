# Shared by tools/bootstrap and tools/env.

tarvik_cache() { echo "${TARVIK_CACHE:-/var/cache/tarvik-dash}"; }

tarvik_conf_hash() {
    local here
    here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
    sha256sum <"$here/deps.conf" | cut -c1-16
}

tarvik_root() { echo "$(tarvik_cache)/root-$(tarvik_conf_hash)"; }

# tarvik_enter ROOT WORKDIR CMD...: runs CMD chrooted in ROOT, in a private
# mount namespace so that nothing stays mounted when it ends. /tmp is shared
# (the X11 socket lives there) and WORKDIR is bound at the same path. The
# environment is cleared except for the display and the variables that steer
# Vulkan, Mesa, the sanitizers and our own tools.
tarvik_enter() {
    local root=$1 workdir=$2
    shift 2
    local -a pass=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
                   HOME=/root LANG=C.UTF-8 "TERM=${TERM:-dumb}")
    local name
    # The compiler cache lives beside the roots, so it survives a root rebuild
    # and is shared by every clone and worktree on this machine: paths inside
    # the repository are hashed relative to the build folder, wherever the
    # clone lies.
    local basedir=$workdir
    [ "$basedir" != / ] || basedir=/work
    # Precompiled headers are cached only with this sloppiness (CMakeLists.txt).
    pass+=(CCACHE_DIR=/var/cache/ccache "CCACHE_BASEDIR=$basedir" CCACHE_NOHASHDIR=true
           CCACHE_SLOPPINESS=pch_defines,time_macros)
    for name in $(compgen -e); do
        case "$name" in
            DISPLAY|CI|VK_*|MESA_*|LP_*|TARVIK_*|CTEST_*|ASAN_*|UBSAN_*|LSAN_*|GTEST_*|SPDLOG_*|CCACHE_DISABLE)
                pass+=("$name=${!name}") ;;
        esac
    done
    # shellcheck disable=SC2016
    unshare --mount --propagation private -- /bin/bash -c '
set -e
root=$1; workdir=$2; cache=$3; n=$4; shift 4
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount --rbind /sys "$root/sys"
mount --bind /tmp "$root/tmp"
mkdir -p "$cache/ccache" "$root/var/cache/ccache"
mount --bind "$cache/ccache" "$root/var/cache/ccache"
if [ "$workdir" != / ]; then
    mkdir -p "$root$workdir"
    mount --bind "$workdir" "$root$workdir"
fi
envs=("${@:1:$n}"); shift "$n"
exec chroot "$root" /usr/bin/env -i "${envs[@]}" \
    /bin/sh -c "cd \"\$0\" && exec \"\$@\"" "$workdir" "$@"
' tarvik-env "$root" "$workdir" "$(tarvik_cache)" "${#pass[@]}" "${pass[@]}" "$@"
}
