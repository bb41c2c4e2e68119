"""Prints the folder, relative to the install prefix given, where this Python finds
modules installed under that prefix: the site folder of its own under lib/ of the prefix
(Debian: lib/python3/dist-packages for /usr, lib/python3.X/dist-packages for /usr/local,
lib/python3.X/site-packages for ~/.local), else the standard one of any prefix,
lib/python3.X/site-packages."""
import os
import site
import sys
import sysconfig

prefix = os.path.realpath(sys.argv[1])
for folder in site.getsitepackages() + [site.getusersitepackages()]:
    relative = os.path.relpath(os.path.realpath(folder), prefix)
    if relative.split(os.sep)[0] == "lib":
        print(relative)
        sys.exit(0)
scheme = {"base": prefix, "platbase": prefix}
print(os.path.relpath(sysconfig.get_path("platlib", "posix_prefix", scheme), prefix))
