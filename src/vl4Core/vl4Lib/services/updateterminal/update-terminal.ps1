# Replaces the program's folders from the update archives and starts the
# program again. Desktop edition only; the kitchen terminal keeps the text.
param(
    [Parameter(Mandatory = $true)][string]$ExePath,
    [Parameter(Mandatory = $true)][string]$ArchivePath
)

$principal = New-Object Security.Principal.WindowsPrincipal([Security.Principal.WindowsIdentity]::GetCurrent())
if (-not $principal.IsInRole([Security.Principal.WindowsBuiltInRole]::Administrator)) {
    $arguments = "-NoProfile -ExecutionPolicy Bypass -File `"$PSCommandPath`" -ExePath `"$ExePath`" -ArchivePath `"$ArchivePath`""
    Start-Process -FilePath "powershell.exe" -ArgumentList $arguments -Verb RunAs -WindowStyle Hidden
    exit
}

$ErrorActionPreference = "Stop"

$exeFolder = Split-Path -Parent $ExePath

# Wait until the old program has exited: the executable opens for exclusive
# read and write access.
for ($try = 1; $try -le 20; $try++) {
    try {
        $stream = [System.IO.File]::Open($ExePath, 'Open', 'ReadWrite', 'None')
        $stream.Close()
        break
    } catch {
        Start-Sleep -Milliseconds 500
    }
}

try {
    $sevenZip = Join-Path $exeFolder "7za.exe"
    foreach ($archive in Get-ChildItem -Path $ArchivePath -Filter "*.7z") {
        $folderName = [System.IO.Path]::GetFileNameWithoutExtension($archive.Name)
        Write-Output "Обновление папки $folderName"
        $target = Join-Path $exeFolder $folderName
        if (Test-Path $target) {
            Remove-Item -Path $target -Recurse -Force
        }
        & $sevenZip x $archive.FullName "-o$exeFolder" -y | Out-Null
    }
} catch {
    Write-Warning "Произошла ошибка при обновлении: $_"
} finally {
    Start-Process -FilePath $ExePath -WorkingDirectory $exeFolder
}
