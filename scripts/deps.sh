# Installs the Debian packages the build and the tests need, when missing.
# Sourced by run.sh and test.sh.
QV_PACKAGES="cmake ninja-build g++ pkg-config qt6-base-dev qt6-5compat-dev libgl-dev \
libgtest-dev libbenchmark-dev fonts-dejavu-core clang libclang-rt-14-dev \
xvfb xauth xdotool imagemagick libx11-dev"

qv_install_deps() {
    # One query for every package (a warm start runs this each time): a
    # line "STATUS PACKAGE" for each one known; an unknown one is missing.
    local listed installed=" " missing="" want ok state name p
    listed=$(dpkg-query -W -f='${Status} ${Package}\n' $QV_PACKAGES 2>/dev/null || true)
    while read -r want ok state name; do
        if [ "$want $ok $state" = "install ok installed" ]; then
            installed="$installed$name "
        fi
    done <<<"$listed"
    for p in $QV_PACKAGES; do
        if [[ $installed != *" $p "* ]]; then
            missing="$missing $p"
        fi
    done
    [ -z "$missing" ] && return 0
    echo "Installing:$missing"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
        $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
}
