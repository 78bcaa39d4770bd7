# The expected reference values of tests/reference_values_test.cpp, computed independently of
# Pulmora's code (Python's standard library only, its own interpolation between the rows):
#   python3 tests/reference_values_expected.py [data/reference-equations]
# prints the rows of the test's table.
import csv, math, sys
base=(sys.argv[1] if len(sys.argv) > 1 else 'data/reference-equations').rstrip('/')+'/'
def spline(set_, m, sex):
    rows=list(csv.reader(open(f'{base}{set_}/{m}-{sex}.csv')))[1:]
    return [tuple(float(x) for x in r) for r in rows]
def interp(tab, a):
    for i in range(len(tab)):
        if tab[i][0]==a: return tab[i][1:]
        if tab[i][0]>a:
            lo,hi=tab[i-1],tab[i]; w=(a-lo[0])/(hi[0]-lo[0])
            return tuple(lo[k]+w*(hi[k]-lo[k]) for k in (1,2,3))
gc={ (r['measure'],r['sex']):r for r in csv.DictReader(open(base+'gli-global-2022/coefficients.csv'))}
vc={ (r['measure'],r['sex']):r for r in csv.DictReader(open(base+'gli-2021-volumes/coefficients.csv'))}
def lms(m, sex, a, h):
    if m in ('fev1','fvc','fev1-fvc'):
        tab=spline('gli-global-2022',m,sex)
        if a<tab[0][0] or a>tab[-1][0]: return None
        Ms,Ss,Ls=interp(tab,a); c={k:float(v) for k,v in gc[(m,sex)].items() if k not in('measure','sex')}
        M=math.exp(c['m_intercept']+c['m_ln_height_cm']*math.log(h)+c['m_ln_age']*math.log(a)+Ms)
        S=math.exp(c['s_intercept']+c['s_ln_age']*math.log(a)+Ss)
        L=c['l_intercept']+c['l_ln_age']*math.log(a)+Ls
    else:
        tab=spline('gli-2021-volumes',m,sex)
        if a<tab[0][0] or a>tab[-1][0]: return None
        Ms,Ss,Ls=interp(tab,a); r=vc[(m,sex)]
        f=lambda x,form: math.log(x) if form=='ln' else x
        M=math.exp(float(r['m_intercept'])+float(r['m_age_coef'])*f(a,r['m_age_form'])+float(r['m_height_coef'])*f(h,r['m_height_form'])+Ms)
        S=math.exp(float(r['s_intercept'])+float(r['s_age_coef'])*f(a,r['s_age_form'])+Ss)
        L=float(r['l'])+Ls
    at=lambda z: M*(1+L*S*z)**(1/L)
    return M, at(-1.645), at(1.645), M,S,L
grid=[('female',46,165),('male',30.5,182),('female',8.25,128),('male',70,170),
      ('female',3,100),('male',95,160),('male',5,110),('female',80,158),('female',4.9,105),('male',80.1,175),
      ('male',46.1,178.5),('female',30.6,160),('male',12.37,150),('female',65.9,155)]
names={'fev1':'Fev1','fvc':'Fvc','fev1-fvc':'Fev1Fvc','frc':'Frc','tlc':'Tlc','erv':'Erv','vc':'Vc'}
for sex,a,h in grid:
    for m in names:
        r=lms(m,sex,a,h)
        S='Sex::Female' if sex=='female' else 'Sex::Male'
        if r is None: print(f'    {{{S}, {a}, {h}, Measure::{names[m]}, false, 0, 0, 0}},')
        else: print(f'    {{{S}, {a}, {h}, Measure::{names[m]}, true, {r[0]:.6f}, {r[1]:.6f}, {r[2]:.6f}}},')
