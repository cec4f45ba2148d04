#!/usr/bin/env bash
# Installs what tools/nnue/train.py needs: Debian's PyTorch (python3-torch,
# which brings python3-numpy) for Debian's interpreter /usr/bin/python3.
# PyPI is not used: a pyenv or venv python3 first on PATH does not see these
# packages, so run the trainer as /usr/bin/python3 tools/nnue/train.py.
set -euo pipefail
if /usr/bin/python3 -c "import torch, numpy" 2>/dev/null; then
  echo "setup.sh: PyTorch $(/usr/bin/python3 -c 'import torch; print(torch.__version__)') is already installed"
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "setup.sh: run as root (it runs apt-get install python3-torch)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y python3-torch python3-numpy
/usr/bin/python3 -c "import torch; print('setup.sh: PyTorch', torch.__version__, 'installed')"
