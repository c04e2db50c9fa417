# Installs the Debian packages the build and the tests need, when missing.
# Sourced by run.sh and test.sh.
QV_PACKAGES="cmake ninja-build g++ pkg-config qt6-base-dev qt6-5compat-dev libgl-dev \
libgtest-dev libbenchmark-dev fonts-dejavu-core clang libclang-rt-14-dev \
xvfb xauth xdotool imagemagick libx11-dev"

qv_install_deps() {
    local missing=""
    for p in $QV_PACKAGES; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
            missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    echo "Installing:$missing"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
        $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
}
