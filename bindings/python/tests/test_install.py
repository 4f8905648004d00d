"""`cmake --install` puts a package into the prefix that the interpreter imports from there."""

import os
import subprocess
import sys

import pytest


def test_the_installed_package_imports_from_the_prefix(tmp_path):
    cmake = os.environ.get("PIPETTE_CMAKE")
    build = os.environ.get("PIPETTE_BUILD_DIR")
    relative = os.environ.get("PIPETTE_PYTHON_INSTALL_DIR")
    if not (cmake and build and relative):
        pytest.skip("PIPETTE_CMAKE, PIPETTE_BUILD_DIR and PIPETTE_PYTHON_INSTALL_DIR unset (ctest sets them)")
    # The module, and the shared libraries it loads in a shared build (the runtime component).
    for component in ("pipette_python", "pipette_runtime"):
        subprocess.run(
            [cmake, "--install", build, "--prefix", str(tmp_path), "--component", component],
            check=True,
            capture_output=True,
            timeout=120,
        )
    site = tmp_path / relative
    for name in ("__init__.py", "__init__.pyi", "py.typed", "_errors.py", "_commands.py"):
        assert (site / "pipette" / name).is_file(), name
    script = "import pipette; print(pipette.__file__); print(pipette.compile('static:AtEst | md5').evaluate())"
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    env["PYTHONPATH"] = str(site)
    done = subprocess.run(
        [sys.executable, "-c", script], capture_output=True, text=True, env=env, timeout=60, cwd=tmp_path
    )
    assert done.returncode == 0, done.stderr
    location, digest = done.stdout.splitlines()
    assert location.startswith(str(site))
    assert len(digest) == 32
