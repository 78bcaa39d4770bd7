#!/usr/bin/env bash
# Installs every Debian package the build, the tests (the Slurm test's one-node cluster too), the
# benchmarks and the checks (clang-tidy, clang-format: version 14 exactly) need. Idempotent: it
# asks apt only for what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-svg-dev qt6-image-formats-plugins
  libxkbcommon-dev libgl1-mesa-dri xvfb xauth fonts-dejavu-core fonts-liberation
  openbox x11-utils
  clang-14 libclang-rt-14-dev clang-tidy-14 clang-format-14
  munge slurmctld slurmd slurm-client
  poppler-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
