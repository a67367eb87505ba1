# Shared by the scripts: installs Debian packages that are missing, and nothing else.

# ensure_packages pkg...: installs those of the packages that are not installed yet,
# with one apt-get update before the first install of this run.
ensure_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  if [ -z "${QUILLMARK_APT_UPDATED:-}" ]; then
    "${sudo[@]}" apt-get update -qq
    export QUILLMARK_APT_UPDATED=1
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
}

# What building and running the program needs.
QUILLMARK_BUILD_PACKAGES=(g++ make cmake pkg-config libgtest-dev libwxgtk3.2-dev libgtk-3-dev fonts-wqy-microhei xdg-utils)
# What the tests need beyond that.
QUILLMARK_TEST_PACKAGES=(xvfb xauth locales)

JOBS=${JOBS:-2}
