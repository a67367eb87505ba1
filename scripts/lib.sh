# Shared by the scripts: installs Debian packages that are missing, and nothing else.

# ensure_packages pkg...: installs those of the packages that are not installed yet,
# with one apt-get update before the first install of this run. All it says goes to
# standard error, so that a script whose standard output is read (package-windows
# prints the packages it made) says only what it means to.
ensure_packages() {
  ensure_packages_now "$@" >&2
}

ensure_packages_now() {
  local missing=() pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep 'install ok installed' >/dev/null; then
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

# ensure_locale name: makes sure that the locale (e.g. zh_CN.UTF-8) is installed,
# generating it if the machine lacks it (as root, or through sudo): the window
# sorts by the locale's collation, which the C locale does not have.
ensure_locale() {
  local name=$1 lang=${1%%.*} canonical
  canonical=$(printf '%s' "$name" | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/')
  if locale -a 2>/dev/null | tr 'A-Z' 'a-z' | grep -x "$canonical" >/dev/null; then
    return 0
  fi
  ensure_packages locales
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Generating the locale $name"
  if grep -qE "^#? *$lang\.UTF-8 UTF-8" /etc/locale.gen 2>/dev/null; then
    "${sudo[@]}" sed -i -E "s/^# *($lang\.UTF-8 UTF-8)/\1/" /etc/locale.gen
  else
    echo "$lang.UTF-8 UTF-8" | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${sudo[@]}" locale-gen </dev/null >/dev/null
  locale -a 2>/dev/null | tr 'A-Z' 'a-z' | grep -x "$canonical" >/dev/null || {
    echo "error: the locale $name could not be generated" >&2
    return 1
  }
}

# What building and running the program needs.
QUILLMARK_BUILD_PACKAGES=(g++ make cmake pkg-config gettext libgtest-dev libwxgtk3.2-dev libgtk-3-dev fonts-wqy-microhei xdg-utils
  wx3.2-i18n)
# What the tests need beyond that.
QUILLMARK_TEST_PACKAGES=(xvfb xauth locales unicode-data)

JOBS=${JOBS:-2}
