"""The build of the Python package quillon (see pyproject.toml): scikit-build configures the
CMake project with only what the module needs, builds it, and installs the CMake install
component "python" (the package folder quillon/) into the wheel."""
import sys

from skbuild import setup

# The version is pyproject.toml's, the Python package's own.
setup(
    packages=["quillon"],
    package_dir={"quillon": "src/python/quillon"},
    package_data={"quillon": ["py.typed", "*.pyi"]},
    cmake_install_dir="src/python",
    cmake_install_target="quillon_python_install",
    cmake_args=[
        f"-DPython3_EXECUTABLE={sys.executable}",
        "-DQUILLON_PYTHON_INSTALL_DIR=.",
        "-DQUILLON_BUILD_PYTHON=ON",
        # Nothing that needs CLI11, nlohmann-json or Qt, and no tests or benchmarks.
        "-DQUILLON_BUILD_REPORT=OFF",
        "-DQUILLON_BUILD_GUI=OFF",
        "-DQUILLON_BUILD_PLOT=OFF",
        "-DQUILLON_BUILD_TESTS=OFF",
        "-DQUILLON_BUILD_BENCH=OFF",
    ],
)
