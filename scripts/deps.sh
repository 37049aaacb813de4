#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need, when missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libfreetype-dev libfontconfig-dev
  fonts-liberation2 fonts-dejavu-core fonts-wine
  libmariadb-dev mariadb-server mariadb-client
  libcurl4-openssl-dev libzip-dev zlib1g-dev libjpeg62-turbo-dev libpng-dev libgif-dev
  libcairo2-dev libcups2-dev libsodium-dev libpixman-1-dev
  xvfb xauth xdotool imagemagick
  # Window tests also run under a window manager of a real desktop
  openbox
  # Report tests read the PDF files back (pdftotext, pdfinfo, pdftoppm)
  poppler-utils
  libx11-dev libxext-dev
  # HTTP tests: a self-signed https server made at test time
  openssl
  # Download and mail tests: TLS test servers with a certificate authority of their own
  libssl-dev
  # D-Bus client (desktop portal dialogs, tray); tests run a private bus daemon
  libsystemd-dev dbus-daemon
  # The database password in the session's Secret Service (libsecret); its tests run a real
  # GNOME Keyring on a private bus
  libsecret-1-dev gnome-keyring
  # entries: dates and amounts are checked under the Brazilian process locale too
  locales
  # The statement reader's benchmark compares it with libofx
  libofx-dev
)

# One query for all of them: one per package took seconds of every start of the program.
declare -A installed=()
while IFS=$'\t' read -r name status; do
  if [ "$status" = "install ok installed" ]; then installed[$name]=1; fi
done < <(dpkg-query -W -f='${Package}\t${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for p in "${PACKAGES[@]}"; do
  if [ -z "${installed[$p]:-}" ]; then missing+=("$p"); fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# entries: the Brazilian locale, so tests can run the screens under it
if ! locale -a 2>/dev/null | grep -qi '^pt_BR\.utf-\?8$'; then
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
  $SUDO localedef -i pt_BR -f UTF-8 pt_BR.UTF-8 || echo "pt_BR.UTF-8 could not be made"
fi
