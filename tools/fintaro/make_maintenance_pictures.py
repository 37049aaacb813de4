#!/usr/bin/env python3
"""Draws the busy animation of Fintaro's maintenance windows and writes their side files.

Run it again after changing the picture; the side files it writes are kept in the repository
beside the form files (the build does not need Python).

  tools/fintaro/make_maintenance_pictures.py [forms folder]

What it makes: FAplicarAtualizacoes.formx, XTelaAssistenteAtualizacoes.formx and
XTelaCopiaSeguranca.formx, each with entry 0: the 32 x 32 looping GIF of USAnimatedImage1,
the start-up's ring of dots turning (make_pictures.py) at the size of the windows' control.
"""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_pictures import side_file, spinner_gif  # noqa: E402

FORMS = ("FAplicarAtualizacoes", "XTelaAssistenteAtualizacoes", "XTelaCopiaSeguranca")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "fintaro", "forms")
    gif = spinner_gif(size=32)
    for name in FORMS:
        with open(os.path.join(folder, name + ".formx"), "wb") as f:
            f.write(side_file([gif]))


if __name__ == "__main__":
    main()
