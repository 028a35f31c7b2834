{ BrovantaDynamic.pas: the Brovanta library's eight exports for Delphi and Free Pascal, loaded at run time from a path of the host's choosing. }
unit BrovantaDynamic;

{ Usage:

    uses BrovantaDynamic, BrovantaTypes;
    begin
      if not BrovantaLoad('C:\MyProgram\brovanta.dll') then Halt(1);
      GetParametersOpt(3, 6, 3);
      NapuniTempreducedSys(1, 2, 3, 4, 5, 6, 0);
      ...
      WriteLn('best row ', Optimizacija());
      BrovantaUnload;
    end.

  BrovantaLoad resolves all eight exports by name, or by ordinal with
  ByOrdinal (Windows only; ordinals 4, 5, 6 are dSkrati7, dSkrati6, dSkrati5),
  and fails, loading nothing, if one is missing. The variables below are nil
  until then; call them with the parentheses (Optimizacija()), so that Delphi
  calls the function rather than reading the variable. Conventions and the
  LongBool results: see BrovantaTypes. Delphi needs version 2009 or later for
  this unit (Exit with a value, NativeUInt); the linked unit Brovanta has no
  such need. }

{$IFDEF FPC}{$MODE DELPHI}{$ENDIF}

interface

uses BrovantaTypes;

var
  GetParametersOpt: TBrovantaGetParametersOpt = nil;
  Optimizacija: TBrovantaOptimizacija = nil;
  NapuniTempreducedSys: TBrovantaNapuniTempreducedSys = nil;
  dSkrati7: TBrovantaSkrati7 = nil;
  dSkrati6: TBrovantaSkrati6 = nil;
  dSkrati5: TBrovantaSkrati5 = nil;
  GetParameters2: TBrovantaGetParameters2 = nil;
  GetParameters1: TBrovantaGetParameters1 = nil;

{ Loads the library (unloading one loaded before); False if the file cannot be
  loaded or lacks an export. }
function BrovantaLoad(const Path: string; ByOrdinal: Boolean = False): Boolean;
{ Unloads it; the library's settings and rows go with it. }
procedure BrovantaUnload;
{ GetParameters1 and GetParameters2 from the record. }
procedure LoadSettings(const S: TBrovantaSettings);

implementation

uses
{$IFDEF FPC}
  dynlibs;
{$ELSE}
  {$IFDEF MSWINDOWS}Windows{$ELSE}SysUtils{$ENDIF};
{$ENDIF}

var
  Handle: {$IFDEF FPC}TLibHandle{$ELSE}HMODULE{$ENDIF} = 0;

function Resolve(const Name: string; Ordinal: Integer; ByOrdinal: Boolean): Pointer;
begin
{$IFDEF FPC}
  {$IFDEF MSWINDOWS}
  if ByOrdinal then
    Exit(GetProcedureAddress(Handle, TOrdinalEntry(Ordinal)));
  {$ENDIF}
  Result := GetProcedureAddress(Handle, AnsiString(Name));
{$ELSE}
  { Export names are ANSI; an ordinal travels as the name pointer's value. }
  {$IFDEF MSWINDOWS}
  if ByOrdinal then
    Exit(GetProcAddress(Handle, PAnsiChar(NativeUInt(Ordinal))));
  {$ENDIF}
  Result := GetProcAddress(Handle, PAnsiChar(AnsiString(Name)));
{$ENDIF}
end;

procedure Forget;
begin
  GetParametersOpt := nil;
  Optimizacija := nil;
  NapuniTempreducedSys := nil;
  dSkrati7 := nil;
  dSkrati6 := nil;
  dSkrati5 := nil;
  GetParameters2 := nil;
  GetParameters1 := nil;
end;

procedure BrovantaUnload;
begin
  Forget;
  if Handle <> 0 then
{$IFDEF FPC}
    UnloadLibrary(Handle);
{$ELSE}
    FreeLibrary(Handle);
{$ENDIF}
  Handle := 0;
end;

function BrovantaLoad(const Path: string; ByOrdinal: Boolean): Boolean;
begin
  BrovantaUnload;
  Handle := LoadLibrary(PChar(Path));
  if Handle = 0 then
    Exit(False);
  @GetParametersOpt := Resolve('GetParametersOpt', 1, ByOrdinal);
  @Optimizacija := Resolve('Optimizacija', 2, ByOrdinal);
  @NapuniTempreducedSys := Resolve('NapuniTempreducedSys', 3, ByOrdinal);
  @dSkrati7 := Resolve('dSkrati7', 4, ByOrdinal);
  @dSkrati6 := Resolve('dSkrati6', 5, ByOrdinal);
  @dSkrati5 := Resolve('dSkrati5', 6, ByOrdinal);
  @GetParameters2 := Resolve('GetParameters2', 7, ByOrdinal);
  @GetParameters1 := Resolve('GetParameters1', 8, ByOrdinal);
  Result := Assigned(GetParametersOpt) and Assigned(Optimizacija) and Assigned(NapuniTempreducedSys)
    and Assigned(dSkrati7) and Assigned(dSkrati6) and Assigned(dSkrati5)
    and Assigned(GetParameters2) and Assigned(GetParameters1);
  if not Result then
    BrovantaUnload;
end;

procedure LoadSettings(const S: TBrovantaSettings);
begin
  BrovantaPassSettings(S, GetParameters1, GetParameters2);
end;

end.
