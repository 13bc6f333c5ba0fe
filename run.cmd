@echo off
rem Runs twinflux in the folder out\ beside this file, which then holds the
rem table, the two pictures and the animation that wgnuplot draws from it.
rem twinflux.exe is looked for beside this file, then in build-windows\ and build\.
setlocal
set "here=%~dp0"
set "exe="
for %%f in ("%here%twinflux.exe" "%here%build-windows\twinflux.exe" "%here%build\twinflux.exe") do (
    if not defined exe if exist "%%~f" set "exe=%%~f"
)
if not defined exe (
    echo run.cmd: no twinflux.exe beside run.cmd, in build-windows\ or in build\; build it first 1>&2
    exit /b 1
)
if not exist "%here%out\" mkdir "%here%out"
rem wgnuplot finds the scripts, and they the table, in the current folder.
copy /y "%here%plots\setting.plt" "%here%out\" >nul
copy /y "%here%plots\setting2.plt" "%here%out\" >nul
if not exist "%here%out\setting2.plt" (
    echo run.cmd: cannot copy the scripts into out\ 1>&2
    exit /b 1
)
pushd "%here%out"
"%exe%"
set status=%errorlevel%
popd
echo run.cmd: out\ holds Twinflux.dat, attractor.png, parting.png and the animation parting.gif
exit /b %status%
