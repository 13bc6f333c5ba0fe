@echo off
rem Runs twinflux in the folder out\ beside this file, which then holds the
rem table, the two pictures and the animation that wgnuplot draws from it.
rem twinflux.exe is looked for beside this file, then in build-windows\ and build\.
setlocal
rem From this file's folder, by relative paths, so that no command holds the
rem folder's name. cmd expands a value once, but Wine's cmd expands a "%" in
rem it again (a folder named 100%), though not in a for variable's value:
rem there %~dp0 can name no folder or another, and the name this file was
rem called by serves instead.
set "pushed="
pushd "%~dp0" 2>nul && set "pushed=1"
if not exist "%~nx0" (
    if defined pushed popd
    for %%s in ("%~0") do pushd "%%~dps"
)
set "exe="
for %%f in ("twinflux.exe" "build-windows\twinflux.exe" "build\twinflux.exe") do (
    if not defined exe if exist "%%~f" set "exe=%%~f"
)
if not defined exe (
    echo run.cmd: no twinflux.exe beside run.cmd, in build-windows\ or in build\; build it first 1>&2
    popd
    exit /b 1
)
if not exist "out\" mkdir "out"
rem wgnuplot finds the scripts, and they the table, in the current folder.
copy /y "plots\setting.plt" "out\" >nul
copy /y "plots\setting2.plt" "out\" >nul
if not exist "out\setting2.plt" (
    echo run.cmd: cannot copy the scripts into out\ 1>&2
    popd
    exit /b 1
)
pushd "out"
"..\%exe%"
set status=%errorlevel%
popd
popd
echo run.cmd: out\ holds Twinflux.dat, attractor.png, parting.png and the animation parting.gif
exit /b %status%
